#pragma once

#include "chromium/chromiumfolders.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

class QSocketNotifier;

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

// The system's Chromium as a process: found, started headless with its
// DevTools on descriptors 3 and 4, as the unprivileged account when the
// program runs as root, with its sandbox and only the few variables of the
// environment it needs; ended with everything it started; and, when it
// ended before it ever answered, the reason said as a user can act on it.
class TChromiumProcess : public QObject {
    Q_OBJECT
public:
    explicit TChromiumProcess(TChromiumLaunch launch, QObject *parent = nullptr);
    // Kills what still runs and waits for it.
    ~TChromiumProcess() override;

    // Starts it; our ends of its command and reply descriptors go to
    // *commands and *replies. False, with the reason, when it cannot start.
    bool start(int *commands, int *replies, QString *error);
    bool running() const { return FPid > 0; }
    qint64 pid() const { return FPid; }
    const TChromiumLaunch &launch() const { return FLaunch; }
    // Waits up to graceMs for it to end, then kills it and its group. The
    // reason it ended: why, or, for a Chromium that never answered
    // (answered false), what its exit and its own output tell.
    QString end(const QString &why, int graceMs, bool answered);

    // "Chromium NNN.0.x.y" of an executable, empty when it cannot be run.
    static QString VersionOf(const QString &executable);
    // The executable the window's runs use: GLINTPAGE_CHROMIUM, else "chromium" on the path.
    static QString DefaultExecutable();
    // The one runs nobody watches use: GLINTPAGE_CHROMIUM, else Chromium's
    // headless shell where it is installed (the same Chromium without a
    // window system, which prints and draws in half the time), else "chromium".
    static QString UnattendedExecutable();

Q_SIGNALS:
    // The process ended (seen by the process itself: what it started may still hold its pipe).
    void exited();

private:
    TChromiumLaunch FLaunch;
    qint64 FPid = 0;
    QSocketNotifier *FExitNotifier = nullptr;
    int FExitFd = -1;
    // Where Chromium's own lines begin in the shared log.
    qint64 FLogStart = 0;
};
