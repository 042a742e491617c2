#include "ui/tbrowserhost.h"

#include "capture/tbrowserengine.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

TBrowserHost::TBrowserHost(TBrowserEngine *engine, QComboBox *box, QWidget *browserArea,
                           std::function<void(const QString &)> tell, QObject *parent)
    : QObject(parent), Chromium1(engine), URLCbx(box), FTell(std::move(tell)),
      FHoveredLink(new QLabel(browserArea)) {
    FHoveredLink->setObjectName(u"HoveredLink"_s);
    // Under the mouse it must not take the hover from the link it names.
    FHoveredLink->setAttribute(Qt::WA_TransparentForMouseEvents);
    FHoveredLink->setAutoFillBackground(true);
    FHoveredLink->setBackgroundRole(QPalette::ToolTipBase);
    FHoveredLink->setForegroundRole(QPalette::ToolTipText);
    FHoveredLink->setFrameShape(QFrame::Box);
    FHoveredLink->setMargin(2);
    FHoveredLink->hide();
    connect(engine, &TBrowserEngine::AddressChange, this, [this](const QString &url) {
        FAddress = url;
        AddToAddressHistory(url);
    });
    connect(engine, &TBrowserEngine::StatusMessage, this, &TBrowserHost::showHoveredLink);
    connect(engine, &TBrowserEngine::JavaScriptDialogAnswered, this, FTell);
    connect(engine, &TBrowserEngine::PageScriptStopped, this, FTell);
    // The combo box and its line edit hand keys to each other; the filter sees either first.
    qApp->installEventFilter(this);
}

TBrowserHost::~TBrowserHost() {
    qApp->removeEventFilter(this);
}

void TBrowserHost::followRun(TBrowserEngine *runEngine) {
    if (FRunEngine)
        disconnect(FRunEngine, nullptr, this, nullptr);
    FRunEngine = runEngine;
    if (!runEngine) {
        URLCbx->setEditText(FAddress);
        return;
    }
    connect(runEngine, &TBrowserEngine::AddressChange, this, &TBrowserHost::AddToAddressHistory);
    connect(runEngine, &TBrowserEngine::JavaScriptDialogAnswered, this, FTell);
    connect(runEngine, &TBrowserEngine::PageScriptStopped, this, FTell);
}

void TBrowserHost::showHoveredLink(const QString &url) {
    if (!FHoveredLink)
        return;
    if (url.isEmpty()) {
        FHoveredLink->hide();
        return;
    }
    const QWidget *area = FHoveredLink->parentWidget();
    // At most half the page wide: a long address loses its end.
    const int room = qMax(area->width() / 2, 100);
    FHoveredLink->setText(FHoveredLink->fontMetrics().elidedText(url, Qt::ElideRight, room));
    FHoveredLink->adjustSize();
    FHoveredLink->move(0, area->height() - FHoveredLink->height());
    FHoveredLink->raise();
    FHoveredLink->show();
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
