#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QStringList>

#include "chromium/chromiumfolders.h"

#include <functional>

class QSocketNotifier;
class QTimer;

// How the system's Chromium is started for a run.
struct TChromiumLaunch {
    QString executable;
    // The account it runs as; empty: the program's own.
    TChromiumAccount account;
    // Chromium's own profile, and the folder that is its home, caches and
    // temporary files: both made, and the account's.
    QString profileFolder;
    QString runFolder;
    // Where Chromium's own output goes (the engine's log).
    QString logFile;
    // Without its sandbox: only when the user asks for it.
    bool noSandbox = false;
    // Handed to Chromium each time it starts, before any page is made: the
    // logins a user made in the window.
    QList<QNetworkCookie> cookies;
    // Why it cannot be started here at all, found before it was.
    QString refused;
};

// The system's Chromium, started headless and spoken to over the DevTools
// protocol on a pipe: commands go to its descriptor 3, replies and events
// come from its descriptor 4, each message a JSON text ended by a NUL byte.
// Run as root, Chromium runs as an unprivileged account, with its sandbox,
// and gets only the few variables of the environment it needs.
//
// Every command has a deadline: a command to the browser that it does not
// answer in time means that Chromium hangs, and it is ended; one to a page
// fails alone. A Chromium that sends what is not the protocol, or a message
// beyond any a page makes, is ended too; its end is seen by its process, even
// while something it started still holds the pipe.
class TDevToolsPipe : public QObject {
    Q_OBJECT
public:
    using TReply = std::function<void(const QJsonObject &result, const QString &error)>;

    explicit TDevToolsPipe(TChromiumLaunch launch, QObject *parent = nullptr);
    // Ends Chromium and waits for it.
    ~TDevToolsPipe() override;

    // Starts Chromium unless it runs; false, with the reason, when it cannot.
    bool start(QString *error);
    bool running() const { return FPid > 0; }
    // Sends a command, to the browser or to a page's session; reply follows
    // with its result or the protocol's error message. A Chromium that ends
    // meanwhile answers every open command with an error.
    void send(const QString &method, const QJsonObject &params, const QString &sessionId = QString(),
              TReply reply = {}, int deadlineMs = kDeadlineMs);
    // Starts Chromium and sees that it answers and makes a page; done gets
    // the reason when it does not, within deadlineMs.
    void probe(int deadlineMs, std::function<void(const QString &error)> done);
    // What a command waits for its answer by default, and a print or a picture of a whole page.
    static constexpr int kDeadlineMs = 30000;
    static constexpr int kLongDeadlineMs = 300000;
    qint64 pid() const { return FPid; }
    // The account Chromium runs as, when it is not ours (the program runs as root).
    QString account() const { return FLaunch.account.name; }
    uint accountUid() const { return FLaunch.account.uid; }
    uint accountGid() const { return FLaunch.account.gid; }

    // "Chromium NNN.0.x.y" of an executable, empty when it cannot be run.
    static QString VersionOf(const QString &executable);
    // The executable the window's runs use: GLINTPAGE_CHROMIUM, else "chromium" on the path.
    static QString DefaultExecutable();
    // The one runs nobody watches use: GLINTPAGE_CHROMIUM, else Chromium's
    // headless shell where it is installed (the same Chromium without a
    // window system, which prints and draws in half the time), else "chromium".
    static QString UnattendedExecutable();

Q_SIGNALS:
    void protocolEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    // Chromium ended (reason says how); commands sent after this start it again.
    void ended(const QString &reason);
    // Chromium did not take the cookies it was handed.
    void cookiesRefused(const QString &reason);

private:
    void readable();
    void writable();
    void dispatch(const QByteArray &message);
    void lost(const QString &why);
    void closeAll();
    void checkDeadlines();
    // Answers the commands left open to a page that is gone.
    void failSession(const QString &sessionId, const QString &why);

    struct TPending {
        TReply reply;
        QString sessionId;
        QString method;
        qint64 deadline = 0;
    };

    TChromiumLaunch FLaunch;
    qint64 FPid = 0;
    int FIn = -1;  // our end of its descriptor 3: commands
    int FOut = -1; // our end of its descriptor 4: replies and events
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
    // Readable once the process has ended.
    QSocketNotifier *FExitNotifier = nullptr;
    int FExitFd = -1;
    QTimer *FDeadlines = nullptr;
    QByteArray FReadBuffer;
    // How much of the read buffer is known to hold no message's end.
    qsizetype FScanned = 0;
    qint64 FLastRead = 0;
    QByteArray FWriteBuffer;
    int FNextId = 1;
    // Whether this Chromium has answered at all: one that ends before it
    // does may have found no sandbox to run in.
    bool FAnswered = false;
    // Where Chromium's own lines begin in the shared log.
    qint64 FLogStart = 0;
    QHash<int, TPending> FReplies;
};
