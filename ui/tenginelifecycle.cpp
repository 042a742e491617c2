/*
 * Carries the main browser from creation to the window's final close as a chain of engine signals
 * and posted messages. FormShow tries to create the browser and leaves retries to the timer.
 * FormCloseQuery starts the closing and returns false until the last browser is gone; then a
 * queued second close of the window gets true. FClosing marks that the closing has begun,
 * FCanClose that it is over.
 */
#include "ui/tenginelifecycle.h"

#include "ui/shutdowninhibitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kInitializingBrowser = u"Initializing browser..."_s;
} // namespace

TEngineLifecycle::TEngineLifecycle(TBrowserEngine *engine, QWidget *window, QWidget *host, const QString &who,
                                   std::function<void(const QString &)> showStatusText)
    : QObject(window), Chromium1(engine), FWindow(window), CEFWindowParent1(host),
      FShowStatusText(std::move(showStatusText)), Timer1(new QTimer(this)) {
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TEngineLifecycle::Timer1Timer);
    connect(engine, &TBrowserEngine::AfterCreated, this, &TEngineLifecycle::Chromium1AfterCreated);
    // Direct, because the slot sets the engine's action through a pointer and must do so before
    // the signal returns.
    connect(engine, &TBrowserEngine::Close, this, &TEngineLifecycle::Chromium1Close, Qt::DirectConnection);
    connect(engine, &TBrowserEngine::BeforeClose, this, &TEngineLifecycle::Chromium1BeforeClose);
    FShutdownInhibitor = new TShutdownInhibitor(who, FShutdownReason, this);
    FHasShutdownReason = FShutdownInhibitor->registered();
    // A shutdown takes the same route as a click on the close button, so the browsers are closed
    // in order there too.
    connect(FShutdownInhibitor, &TShutdownInhibitor::shutdownRequested, window, &QWidget::close);
}

void TEngineLifecycle::FormShow() {
    FShowStatusText(kInitializingBrowser);
    if (!Chromium1->CreateBrowser(CEFWindowParent1))
        Timer1->start();
}

void TEngineLifecycle::Timer1Timer() {
    // Stopped before the attempt and restarted only if it fails while the engine is still not
    // initialized; a failure after that is not retried.
    Timer1->stop();
    if (!Chromium1->CreateBrowser(CEFWindowParent1) && !Chromium1->Initialized())
        Timer1->start();
}

void TEngineLifecycle::Chromium1AfterCreated(int browserId) {
    if (browserId == Chromium1->BrowserId())
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(MsgBrowserCreated)));
}

void TEngineLifecycle::Chromium1Close(int browserId, TCloseBrowserAction *action) {
    // The pointer to the host clears itself once the host is deleted, so a later Close for this
    // browser is not delayed again.
    if (browserId == Chromium1->BrowserId() && CEFWindowParent1) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(MsgDestroyBrowserParent)));
        *action = TCloseBrowserAction::Delay;
    }
}

void TEngineLifecycle::Chromium1BeforeClose(int) {
    // An id other than 0 means the main browser still exists, and the window must go on waiting.
    if (Chromium1->BrowserId() != 0)
        return;
    FCanClose = true;
    QMetaObject::invokeMethod(FWindow, &QWidget::close, Qt::QueuedConnection);
}

void TEngineLifecycle::customEvent(QEvent *event) {
    switch (int(event->type())) {
    case MsgBrowserCreated:
        if (CEFWindowParent1 && CEFWindowParent1->layout())
            CEFWindowParent1->layout()->activate();
        // Once the browser exists the text has said what it had to.
        FShowStatusText(QString());
        break;
    case MsgDestroyBrowserParent:
        // Deleted here and not in the Close handler, so the host does not vanish while the engine
        // is still inside its signal.
        delete CEFWindowParent1;
        break;
    default:
        QObject::customEvent(event);
    }
}

bool TEngineLifecycle::FormCloseQuery() {
    // A request that comes before any browser exists has nothing to wait
    // for: the window closes at once instead of hiding for good.
    if (!FClosing && Chromium1->BrowserId() == 0) {
        // A retry still pending would create a browser for a window that is going away.
        Timer1->stop();
        FCanClose = true;
    }
    if (!FClosing) {
        // Set before the signal and the close calls, so a close request arriving during them does
        // not start the sequence twice.
        FClosing = true;
        Q_EMIT ClosingStarted();
        if (!FCanClose) {
            FWindow->hide();
            Chromium1->CloseAllBrowsers();
        }
    }
    return FCanClose;
}
