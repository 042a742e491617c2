/*
 * Claims an output folder through advisory file locks: the kernel drops a lock when its process
 * ends, so a leftover file can be told from a live copy's by trying to lock it. Acquiring holds a
 * lock on the folder, clears leftovers, compares itself with each live copy, then adds its own
 * file. That file's descriptor stays open until destruction, since closing it would give up the
 * claim.
 */
#include "batch/outputfolderlock.h"

#include "app/partfile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPrefix = u".glintpage-run-"_s;
const QString kSuffix = u".lock"_s;

// What a copy's file says: its process, its list's key, its shard and shard
// count, and its list's name, a line each.
struct TCopy {
    QString pid;
    QByteArray key;
    int shard = 0;
    int shards = 0;
    QString list;
};

// Missing lines read as empty or 0, so a file without its shard line has a shard count of 0 and
// can never pass as a fellow shard. The descriptor stays the caller's to close.
TCopy readCopy(int fd) {
    QFile file;
    TCopy copy;
    if (!file.open(fd, QIODevice::ReadOnly))
        return copy;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    copy.pid = QString::fromUtf8(lines.value(0));
    copy.key = lines.value(1);
    const QList<QByteArray> shard = lines.value(2).split(' ');
    copy.shard = shard.value(0).toInt();
    copy.shards = shard.value(1).toInt();
    copy.list = QString::fromUtf8(lines.value(3));
    return copy;
}

} // namespace

// The name goes while the lock is still held, so no scan finds this file unlocked.
TOutputFolderLock::~TOutputFolderLock() {
    if (FFd < 0)
        return;
    ::unlink(QFile::encodeName(FPath).constData());
    ::close(FFd);
}

QString TOutputFolderLock::acquire(const QString &folder, const QByteArray &listKey, int shard, int shards,
                                   const QString &listName) {
    // The folder itself is locked while the copies are looked at and this
    // one is added, so that two copies started together see each other.
    const int guard = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (guard < 0)
        return u"the folder %1 cannot be opened: %2"_s.arg(folder, SystemErrorText(errno));
    ::flock(guard, LOCK_EX);
    const QDir dir(folder);
    QString refused;
    // Hidden is needed because the names begin with a dot.
    const QStringList names = dir.entryList({kPrefix + u"*"_s + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Nobody holds the file of a copy that was killed: it goes.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            ::unlink(path.constData());
            ::close(fd);
            continue;
        }
        const TCopy other = readCopy(fd);
        ::close(fd);
        // With 4 shards of one list, shard 2 may join shard 1, but a second shard 2 is refused, as
        // is any unsharded run beside another.
        if (other.key == listKey && other.shards == shards && other.shard != shard && shards > 1)
            continue;
        refused = u"another copy of the program (process %1, list %2) is writing into %3; give each copy a "
                  "folder of its own, or a --shard of the same list"_s.arg(other.pid, other.list, folder);
        break;
    }
    if (refused.isEmpty()) {
        FPath = dir.filePath(kPrefix + QString::number(::getpid()) + kSuffix);
        // Between creation and locking the file looks like a leftover; the folder's lock keeps
        // other copies from removing it then.
        FFd = ::open(QFile::encodeName(FPath).constData(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (FFd < 0) {
            refused = u"the folder %1 cannot be written to: %2"_s.arg(folder, SystemErrorText(errno));
        } else {
            ::flock(FFd, LOCK_EX);
            // The line order must match readCopy; the list's name comes last, so a line break in
            // it shifts no other field.
            const QByteArray text = QByteArray::number(::getpid()) + '\n' + listKey + '\n' +
                                    QByteArray::number(shard) + ' ' + QByteArray::number(shards) + '\n' +
                                    listName.toUtf8() + '\n';
            [[maybe_unused]] const ssize_t written = ::write(FFd, text.constData(), size_t(text.size()));
        }
    }
    ::close(guard);
    return refused;
}
