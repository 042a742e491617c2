#include "app/instancelock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString lockPath(const QString &name) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name);
}

} // namespace

bool InstanceRunning(const QString &name) {
    const int fd = ::open(QFile::encodeName(lockPath(name)).constData(), O_RDONLY | O_CLOEXEC);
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    return path;
}
