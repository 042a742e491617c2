/*
 * Translates addresses between the program's qrc pages and the https origin Chromium sees, sorts
 * answers into pages and downloads, and checks and reads local files. ChromiumAddressOf and
 * ShownAddress are inverses for a plain qrc path, and both build on OwnPagesOrigin, so the origin
 * is changed in one place. The functions keep no state between calls. AccountMayRead only looks at
 * permission bits, while ReadHandedFile opens the file with the program's own rights.
 */
#include "chromium/chromiumfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The largest local file handed over: past it, a page is no page.
constexpr qint64 kLargestHandedFile = qint64(256) << 20;

} // namespace

QString OwnPagesOrigin() {
    return u"https://glintpage.invalid"_s;
}

QUrl ChromiumAddressOf(const QUrl &url) {
    if (url.scheme() != u"qrc"_s)
        return url;
    // The slash put in front covers a path without one, and the doubled slash it otherwise makes
    // is folded: "/a/b.html" becomes "//a/b.html", then "/a/b.html".
    return QUrl(OwnPagesOrigin() + QString(u'/' + url.path()).replace(u"//"_s, u"/"_s));
}

QString ShownAddress(const QString &address) {
    const QString ownPages = OwnPagesOrigin();
    // The slash is part of the test so that a longer host name starting with the same text does
    // not match.
    return address.startsWith(ownPages + u'/') ? u"qrc:"_s + address.mid(ownPages.size()) : address;
}

bool ShownAsPage(const QString &mimeType) {
    static const QStringList applications{u"application/xhtml+xml"_s,  u"application/xml"_s,
                                          u"application/json"_s,       u"application/javascript"_s,
                                          u"application/ecmascript"_s, u"application/pdf"_s};
    // Expects a bare lower-case type without parameters. "image/png" and an empty type pass the
    // first test, "application/atom+xml" passes by its suffix, "application/zip" fails all.
    return !mimeType.startsWith(u"application/"_s) || applications.contains(mimeType) ||
           mimeType.endsWith(u"+xml"_s) || mimeType.endsWith(u"+json"_s);
}

QString ServedName(const QString &disposition, const QString &url) {
    const qsizetype at = disposition.indexOf(u"filename="_s);
    if (at >= 0)
        return disposition.mid(at + 9).section(u';', 0, 0).remove(u'"').trimmed();
    return QUrl(url).fileName();
}

bool AccountMayRead(const QString &path, uint uid, uint gid) {
    QString at = QFileInfo(path).absoluteFilePath();
    // The first class that matches decides alone, as in the kernel: an owner without the bit is
    // refused even where others have it.
    const auto allowed = [uid, gid](const struct stat &info, mode_t user, mode_t group, mode_t other) {
        if (info.st_uid == uid)
            return (info.st_mode & user) == user;
        if (info.st_gid == gid)
            return (info.st_mode & group) == group;
        return (info.st_mode & other) == other;
    };
    struct stat info {};
    if (::stat(QFile::encodeName(at).constData(), &info) != 0)
        return false;
    const bool folder = S_ISDIR(info.st_mode);
    if (!allowed(info, folder ? S_IRUSR | S_IXUSR : S_IRUSR, folder ? S_IRGRP | S_IXGRP : S_IRGRP,
                 folder ? S_IROTH | S_IXOTH : S_IROTH))
        return false;
    // Folders above need only the pass-through bit, not the read bit; the root folder is checked
    // too before the loop ends.
    while (at != u"/"_s && !at.isEmpty()) {
        at = QFileInfo(at).absolutePath();
        if (::stat(QFile::encodeName(at).constData(), &info) != 0 ||
            !allowed(info, S_IXUSR, S_IXGRP, S_IXOTH))
            return false;
    }
    return true;
}

QString ReadHandedFile(const QString &path, QByteArray *bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return u"net::ERR_FILE_NOT_FOUND"_s;
    struct stat info {};
    QString error;
    // Asked of the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        error = u"net::ERR_ACCESS_DENIED"_s;
    else if (info.st_size > kLargestHandedFile)
        error = u"net::ERR_FILE_TOO_BIG"_s;
    QFile file;
    // Once opened, the QFile owns the descriptor and closes it, so only the paths that fail here
    // reach the close below.
    if (error.isEmpty() && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *bytes = file.readAll();
        return {};
    }
    ::close(fd);
    return error.isEmpty() ? u"net::ERR_FAILED"_s : error;
}
