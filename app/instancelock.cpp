#include "app/instancelock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only this user may change: another account could otherwise hold
// the lock, or plant a link where it is made.
bool ownFolder(const QString &folder) {
    struct stat info {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The runtime folder where there is one of the user's own, else the user's
// cache folder (cron and su give no runtime folder).
QString lockPath(const QString &name) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!ownFolder(folder)) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QDir().mkpath(folder);
        if (!ownFolder(folder))
            return {};
    }
    return QDir(folder).filePath(name);
}

int openLock(const QString &path, int flags) {
    return path.isEmpty() ? -1
                          : ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

bool InstanceRunning(const QString &name) {
    const int fd = openLock(lockPath(name), O_RDONLY);
    if (fd < 0)
        return false;
    // A copy holds it shared; an exclusive lock is then refused.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

QString CreateInstanceLock(const QString &name) {
    const QString path = lockPath(name);
    // The descriptor is deliberately never closed: the lock lives exactly as
    // long as the process.
    const int fd = openLock(path, O_RDWR | O_CREAT);
    if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    return path;
}
