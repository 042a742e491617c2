#pragma once

#include "capture/tbrowserengine.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QWidget;
class TShutdownInhibitor;

// Private messages of the engine's life cycle.
enum : int {
    MsgBrowserCreated = 0x8A03,
    MsgDestroyBrowserParent = 0x8A06,
};

// Creates the main browser once the window is shown (retrying every 300 ms
// while the engine is not ready) and closes the window only through the
// engine's handshake: the first close request hides the window and asks the
// engine to close its browsers; the browser's host is destroyed while the
// engine waits; once no browser is left the window closes for good. Session
// ends and a logind shutdown come in through the same close.
class TEngineLifecycle : public QObject {
    Q_OBJECT
public:
    // showStatusText: the free-message panel. who: the program's name for the session.
    TEngineLifecycle(TBrowserEngine *engine, QWidget *window, QWidget *CEFWindowParent1, const QString &who,
                     std::function<void(const QString &)> showStatusText);

    void FormShow();
    // The close query: whether the window may close now. The first request
    // starts the handshake.
    bool FormCloseQuery();
    bool closing() const { return FClosing; }
    bool canClose() const { return FCanClose; }

Q_SIGNALS:
    // The first close request: the handshake has begun.
    void ClosingStarted();

protected:
    void customEvent(QEvent *event) override;

private:
    void Timer1Timer();
    void Chromium1AfterCreated(int browserId);
    void Chromium1Close(int browserId, TCloseBrowserAction *action);
    void Chromium1BeforeClose(int browserId);

    TBrowserEngine *Chromium1;
    QWidget *FWindow;
    QPointer<QWidget> CEFWindowParent1;
    std::function<void(const QString &)> FShowStatusText;
    QTimer *Timer1;
    TShutdownInhibitor *FShutdownInhibitor;
    const QString FShutdownReason = QStringLiteral("VidoRarivav closing...");
    bool FHasShutdownReason = false;
    bool FCanClose = false;
    bool FClosing = false;
};
