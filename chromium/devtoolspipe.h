#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;

// How the system's Chromium is started for a run.
struct TChromiumLaunch {
    QString executable;
    // Chromium's own profile; made, and given to the account it runs as.
    QString profileFolder;
    // Where Chromium's own output goes (the engine's log).
    QString logFile;
    // Without its sandbox: only when the user asks for it.
    bool noSandbox = false;
    // Handed to Chromium each time it starts, before any page is made: the
    // logins a user made in the window.
    QList<QNetworkCookie> cookies;
};

// The system's Chromium, started headless and spoken to over the DevTools
// protocol on a pipe: commands go to its descriptor 3, replies and events
// come from its descriptor 4, each message a JSON text ended by a NUL byte.
// Run as root, Chromium runs as the unprivileged account "nobody", with its
// sandbox; its profile folder is given to that account.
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
              TReply reply = {});
    qint64 pid() const { return FPid; }
    // The account Chromium runs as, when it is not ours (the program runs as root).
    QString account() const { return FAccount; }

    // "Chromium NNN.0.x.y" of an executable, empty when it cannot be run.
    static QString VersionOf(const QString &executable);
    // The executable the run uses: GLINTPAGE_CHROMIUM, else "chromium" on the path.
    static QString DefaultExecutable();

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

    TChromiumLaunch FLaunch;
    qint64 FPid = 0;
    int FIn = -1;  // our end of its descriptor 3: commands
    int FOut = -1; // our end of its descriptor 4: replies and events
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
    QByteArray FReadBuffer;
    QByteArray FWriteBuffer;
    int FNextId = 1;
    // Whether this Chromium has answered at all: one that ends before it
    // does may have found no sandbox to run in.
    bool FAnswered = false;
    QString FAccount;
    QHash<int, TReply> FReplies;
};
