#include "chromium/chromiumfolders.h"

#include "app/partfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kOwnAccount[] = "glintpage";
constexpr char kSharedAccount[] = "nobody";
constexpr char kRunLock[] = "run.lock";
// A run folder without its lock is one whose run was killed as it made it;
// given a while, so that one being made now is not taken for it.
constexpr qint64 kUnlockedGraceSeconds = 600;

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

// Removes a tree the account owns as that account: root following a link the
// account planted there would remove what it points to.
void removeTree(const TChromiumAccount &account, const QString &path) {
    if (path.isEmpty())
        return;
    if (account.name.isEmpty()) {
        QDir(path).removeRecursively();
        return;
    }
    const QByteArray target = encoded(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
            ::_exit(126);
        // The folder itself is in root's folder, out of the account's reach: said of nothing.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, 2);
        ::execl("/bin/rm", "rm", "-rf", "--", target.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The folder itself may be root's: what the account could not remove goes now.
    QDir(path).removeRecursively();
}

// A folder made for the account: its own, and nobody else may read it.
bool giveTo(const TChromiumAccount &account, const QString &path, QString *error) {
    const QByteArray name = encoded(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = u"%1 is not a folder"_s.arg(path);
        return false;
    }
    if (!account.name.isEmpty() && ::lchown(name.constData(), account.uid, account.gid) != 0) {
        *error = u"%1 cannot be given to \"%2\": %3"_s.arg(path, account.name, SystemErrorText(errno));
        return false;
    }
    if (::chmod(name.constData(), 0700) != 0) {
        *error = u"%1 cannot be made private: %2"_s.arg(path, SystemErrorText(errno));
        return false;
    }
    return true;
}

// A folder of root's that the account may pass through: made when missing,
// refused when someone else could change it.
bool rootFolder(const QString &path, QString *error) {
    const QByteArray name = encoded(path);
    if (::mkdir(name.constData(), 0755) != 0 && errno != EEXIST) {
        *error = u"the folder %1 cannot be made: %2"_s.arg(path, SystemErrorText(errno));
        return false;
    }
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *error = u"the folder %1 is not root's own"_s.arg(path);
        return false;
    }
    return true;
}

int lockFile(const QString &path, int how) {
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, how | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Run folders whose run has ended without removing them.
void sweep(const TChromiumAccount &account, const QString &base, const QString &prefix) {
    const QFileInfoList folders =
        QDir(base).entryInfoList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != (account.name.isEmpty() ? ::geteuid() : account.uid))
            continue;
        const QString lock = folder.filePath() + u'/' + QLatin1String(kRunLock);
        const int fd = ::open(encoded(lock).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        bool stale = false;
        if (fd >= 0) {
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        } else {
            stale = folder.lastModified().secsTo(QDateTime::currentDateTime()) > kUnlockedGraceSeconds;
        }
        if (stale)
            removeTree(account, folder.filePath());
    }
}

} // namespace

bool ChromiumAccountFor(bool noSandbox, TChromiumAccount *account, QString *error) {
    *account = {};
    if (::geteuid() != 0 || noSandbox)
        return true;
    for (const char *name : {kOwnAccount, kSharedAccount}) {
        if (const passwd *entry = ::getpwnam(name); entry && entry->pw_uid != 0) {
            *account = {QLatin1String(name), entry->pw_uid, entry->pw_gid};
            return true;
        }
    }
    *error =
        u"there is no account \"%1\" to run Chromium with its sandbox"_s.arg(QLatin1String(kSharedAccount));
    return false;
}

QString TChromiumFolders::AccountHome() {
    const QString named = qEnvironmentVariable("GLINTPAGE_CHROMIUM_HOME");
    return named.isEmpty() ? u"/var/lib/glintpage"_s : named;
}

bool TChromiumFolders::make(const TChromiumAccount &account, const QString &userProfile, bool freshProfile,
                            QString *error) {
    FAccount = account;
    const bool asAccount = !account.name.isEmpty();
    // Root's own folders are out of the account's reach (its home, a private
    // temporary folder): the account's lie where it can reach them.
    QString base = asAccount ? AccountHome() : QDir::tempPath();
    const QString prefix = asAccount ? u"run-"_s : u"glintpage-chromium-"_s;
    if (asAccount && !rootFolder(base, error))
        return false;
    sweep(account, base, prefix);

    QByteArray pattern = encoded(base + u'/' + prefix + u"XXXXXX"_s);
    if (!::mkdtemp(pattern.data())) {
        *error = u"no folder for Chromium can be made in %1: %2"_s.arg(base, SystemErrorText(errno));
        return false;
    }
    FRun = QFile::decodeName(pattern);
    // Held as long as this process lives: the folder is in use.
    FRunLock = lockFile(FRun + u'/' + QLatin1String(kRunLock), LOCK_EX);
    if (!giveTo(account, FRun, error))
        return false;

    const QString profile = asAccount ? base + u"/profile"_s : userProfile;
    if (!freshProfile && !profile.isEmpty()) {
        QDir().mkpath(QFileInfo(profile).absolutePath());
        ::mkdir(encoded(profile).constData(), 0700);
        FProfileLock = lockFile(profile + u".lock"_s, LOCK_EX);
        QString failure;
        if (FProfileLock >= 0 && giveTo(account, profile, &failure)) {
            FProfile = profile;
            return true;
        }
        if (FProfileLock < 0 && !QFileInfo::exists(profile + u".lock"_s))
            failure = u"Chromium's profile cannot be kept in %1"_s.arg(profile);
        FNotice = failure.isEmpty()
                      ? u"another run uses Chromium's profile; this run's pages get a fresh one"_s
                      : failure + u"; this run's pages get a fresh profile"_s;
    }
    FProfile = FRun + u"/profile"_s;
    if (::mkdir(encoded(FProfile).constData(), 0700) != 0 || !giveTo(account, FProfile, error)) {
        if (error->isEmpty())
            *error = u"Chromium's profile %1 cannot be made: %2"_s.arg(FProfile, SystemErrorText(errno));
        return false;
    }
    return true;
}

TChromiumFolders::~TChromiumFolders() {
    removeTree(FAccount, FRun);
    for (const int fd : {FRunLock, FProfileLock}) {
        if (fd >= 0)
            ::close(fd);
    }
}
