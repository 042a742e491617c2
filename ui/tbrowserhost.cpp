#include "ui/tbrowserhost.h"

#include "capture/tbrowserengine.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

TBrowserHost::TBrowserHost(TBrowserEngine *engine, QComboBox *box,
                           std::function<void(const QString &)> showStatusText,
                           std::function<void(const QString &)> tell, QObject *parent)
    : QObject(parent), Chromium1(engine), URLCbx(box) {
    connect(engine, &TBrowserEngine::AddressChange, this, &TBrowserHost::AddToAddressHistory);
    connect(engine, &TBrowserEngine::StatusMessage, this, std::move(showStatusText));
    connect(engine, &TBrowserEngine::JavaScriptDialogAnswered, this, std::move(tell));
    // The combo box and its line edit hand keys to each other; the filter sees either first.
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
    // The combo box has the focus and hands keys on to its line edit itself;
    // either may be the one that sees the key first. The key is consumed.
    if (event->type() == QEvent::KeyPress && (watched == URLCbx || watched == URLCbx->lineEdit()) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Chromium1->LoadURL(URLCbx->currentText());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
