#include "app/partfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPartPrefix = u".glintpage-"_s;
const QString kPartSuffix = u".part"_s;
// A part file is locked right after it is made; one younger than this may
// be between the two steps and is never taken for a leftover.
constexpr qint64 kLeftoverAgeSeconds = 60;

bool writeAllTo(int fd, const QByteArray &bytes, int *error) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that took nothing without an error means the device is full.
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

} // namespace

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

TPartFile::~TPartFile() {
    discard();
}

bool TPartFile::fail() {
    FError = SystemErrorText(errno);
    return false;
}

bool TPartFile::create(const QString &folder) {
    discard();
    clearLeftovers(folder);
    QByteArray name = encoded(QDir(folder).filePath(kPartPrefix + u"XXXXXX"_s + kPartSuffix));
    const int fd = ::mkostemps(name.data(), int(kPartSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return fail();
    ::flock(fd, LOCK_EX);
    FFd = fd;
    FPath = QFile::decodeName(name);
    FError.clear();
    return true;
}

bool TPartFile::write(const QByteArray &bytes) {
    int error = 0;
    if (FFd < 0 || writeAllTo(FFd, bytes, &error))
        return FFd >= 0;
    errno = error;
    return fail();
}

bool TPartFile::finish(bool durable, const QString &replaced) {
    // The content may also have been written through the path by someone
    // else, who may have put a file of their own there (the browser engine
    // writes its archives that way, readable by the owner only): what is at
    // the path now is what is finished. A file that is replaced keeps its
    // permissions; a new one gets those the user's umask gives.
    struct stat old {};
    mode_t mode = 0;
    if (!replaced.isEmpty() && ::stat(encoded(replaced).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const int fd = ::open(encoded(FPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail();
    const bool done = ::fchmod(fd, mode) == 0 && (!durable || ::fsync(fd) == 0);
    const int error = errno;
    ::close(fd);
    errno = error;
    return done || fail();
}

bool TPartFile::commitReplacing(const QString &target, bool durable) {
    if (FFd < 0)
        return false;
    // A file its owner made read-only is not replaced behind their back, not
    // even by root, for whom the permissions would not stop a write.
    struct stat current {};
    if (::stat(encoded(target).constData(), &current) == 0 && (current.st_mode & 0222) == 0) {
        errno = EACCES;
        return fail();
    }
    if (::access(encoded(target).constData(), W_OK) != 0 && errno == EACCES)
        return fail();
    return finish(durable, target) && renameTo(target);
}

bool TPartFile::renameTo(const QString &target) {
    if (::rename(encoded(FPath).constData(), encoded(target).constData()) != 0)
        return fail();
    ::close(FFd);
    FFd = -1;
    FPath.clear();
    return true;
}

bool TPartFile::commitNew(const std::function<QString()> &nextFree, QString *placed) {
    if (FFd < 0 || !finish(true, QString()))
        return false;
    // A hard link never replaces what is there: when another copy took the
    // name first, the next free one is tried.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = nextFree();
        if (::link(encoded(FPath).constData(), encoded(candidate).constData()) == 0) {
            *placed = candidate;
            discard();
            return true;
        }
        if (errno == EEXIST)
            continue;
        // Folders that know no hard links (FAT, some network shares).
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            if (QFileInfo::exists(candidate))
                continue;
            if (!renameTo(candidate))
                return false;
            *placed = candidate;
            return true;
        }
        return fail();
    }
    errno = EEXIST;
    return fail();
}

void TPartFile::discard() {
    if (FFd < 0)
        return;
    ::unlink(encoded(FPath).constData());
    ::close(FFd);
    FFd = -1;
    FPath.clear();
}

void TPartFile::clearLeftovers(const QString &folder) {
    // Once per folder and process: a run may write thousands of files there.
    static QMutex mutex;
    static QSet<QString> cleared;
    {
        const QMutexLocker lock(&mutex);
        if (cleared.contains(folder))
            return;
        cleared.insert(folder);
    }
    const QDir dir(folder);
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    const QFileInfoList parts =
        dir.entryInfoList({kPartPrefix + u"*"_s + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &part : parts) {
        if (part.lastModified().toUTC() > old)
            continue;
        const int fd = ::open(encoded(part.filePath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(encoded(part.filePath()).constData());
        ::close(fd);
    }
}

QString ReplaceFileWith(const QString &target, const QByteArray &bytes) {
    TPartFile part;
    if (part.create(QFileInfo(target).absolutePath()) && part.write(bytes) &&
        part.commitReplacing(target, true))
        return {};
    return part.error();
}

QString WriteFileInPlace(const QString &path, const QByteArray &bytes) {
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return SystemErrorText(errno);
    int error = 0;
    const bool written = writeAllTo(fd, bytes, &error);
    if (::close(fd) != 0 && written)
        return SystemErrorText(errno);
    return written ? QString() : SystemErrorText(error);
}
