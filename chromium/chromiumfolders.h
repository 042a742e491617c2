#pragma once

#include <QString>

#include <sys/types.h>

// The account Chromium runs as. Empty: the program's own. Run as root,
// Chromium keeps its sandbox only as another user, and never holds root's
// rights: it runs as the account "glintpage" where the system has one (the
// install script makes it), shared with no daemon, else as "nobody".
struct TChromiumAccount {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account for this process; false, with the reason, when the program
// runs as root and no account can be had (and the sandbox is kept).
bool ChromiumAccountFor(bool noSandbox, TChromiumAccount *account, QString *error);

// Where one run of Chromium keeps its things: its profile and a run folder
// of its own (home, caches and temporary files), both the account's alone.
//
// The profile stays from one run to the next, so that what a page keeps
// (cookies, local storage) is there the next time, unless a fresh one is
// asked for; it lies beside the embedded engine's for a user, and in a
// folder of the account's under /var/lib for root (GLINTPAGE_CHROMIUM_HOME
// names another), where the account can reach it. One run at a time holds
// the profile: a second one at once gets a fresh profile, and is told.
//
// The run folder goes when the run ends; one a killed run left is removed by
// the next run that finds it, once no process holds its lock.
class TChromiumFolders {
public:
    TChromiumFolders() = default;
    TChromiumFolders(const TChromiumFolders &) = delete;
    TChromiumFolders &operator=(const TChromiumFolders &) = delete;
    ~TChromiumFolders();

    // userProfile: the profile's folder for a user who is not root.
    bool make(const TChromiumAccount &account, const QString &userProfile, bool freshProfile, QString *error);
    QString profile() const { return FProfile; }
    QString run() const { return FRun; }
    // Why the run got a fresh profile though it asked for none; empty otherwise.
    QString notice() const { return FNotice; }

    // Where root's runs keep the account's folders.
    static QString AccountHome();

private:
    TChromiumAccount FAccount;
    QString FProfile;
    QString FRun;
    QString FNotice;
    int FRunLock = -1;
    int FProfileLock = -1;
};
