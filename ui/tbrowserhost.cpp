#include "ui/tbrowserhost.h"

#include "capture/tbrowserengine.h"
#include "ui/treporter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

TBrowserHost::TBrowserHost(TBrowserEngine *engine, QComboBox *box, QAction *devTools, QObject *parent)
    : QObject(parent), Chromium1(engine), URLCbx(box), DevTools1(devTools) {
    connect(engine, &TBrowserEngine::AddressChange, this, &TBrowserHost::AddToAddressHistory);
    connect(engine, &TBrowserEngine::JavaScriptDialogAnswered, this, &TReporter::line);
    // Keys are seen before any widget gets them: F12 anywhere in the program.
    qApp->installEventFilter(this);
}

TBrowserHost::~TBrowserHost() {
    qApp->removeEventFilter(this);
}

void TBrowserHost::AddToAddressHistory(const QString &url) {
    if (URLCbx->findText(url, Qt::MatchFixedString) < 0)
        URLCbx->addItem(url);
    URLCbx->setEditText(url);
}

bool TBrowserHost::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // F12 toggles the DevTools pane, once per release.
    if (key->key() == Qt::Key_F12) {
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && watched->isWidgetType())
            QCoreApplication::postEvent(
                this, new QEvent(QEvent::Type(DevTools1->isChecked() ? MsgHideDevTools : MsgShowDevTools)));
        return true;
    }
    // The combo box has the focus and hands keys on to its line edit itself;
    // either may be the one that sees the key first. The key is consumed.
    if (event->type() == QEvent::KeyPress && (watched == URLCbx || watched == URLCbx->lineEdit()) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Chromium1->LoadURL(URLCbx->currentText());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
