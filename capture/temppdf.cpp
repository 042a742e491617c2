#include "capture/temppdf.h"

#include "capture/outputnaming.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

TTempPdf::~TTempPdf() {
    release();
}

bool TTempPdf::lockNew(const QString &path, bool mustBeNew) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Whatever an earlier run left there is gone, as if the file had been deleted.
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FPath = path;
    return true;
}

QString TTempPdf::acquire(const QString &dataFolder) {
    release();
    const QString first = dataFolder + u"temp.pdf"_s;
    if (lockNew(first, false))
        return FPath;
    // Taken by another copy: the numbered names that do not exist yet; a
    // name created by a copy in the meantime is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (lockNew(UniqueFileName(first), true))
            return FPath;
    }
    return {};
}

void TTempPdf::release() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FPath.clear();
}

void TTempPdf::remove() {
    if (!FPath.isEmpty())
        QFile::remove(FPath);
    release();
}
