#include "capture/captureaddress.h"

#include "app/filenames.h"
#include "capture/tbrowserengine.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QUrl CaptureUrl(const QString &entry) {
    if (std::any_of(entry.cbegin(), entry.cend(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return {};
    const QUrl url = TBrowserEngine::UrlOf(entry);
    static const QStringList schemes{u"http"_s, u"https"_s, u"file"_s, u"qrc"_s};
    return schemes.contains(url.scheme()) ? url : QUrl();
}

QString ShownEntry(const QString &entry) {
    // A log given as the list may hold lines of a megabyte.
    constexpr qsizetype kShownUnits = 200;
    QString shown = CutUtf16(entry, kShownUnits);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u'\uFFFD';
    }
    return shown.size() < entry.size() ? shown + u'\u2026' : shown;
}

QString NotAWebAddress(const QString &entry) {
    return u"'%1' is not a web address"_s.arg(ShownEntry(entry));
}

QString LoadFailureReason(const QString &error, int httpStatus) {
    if (httpStatus <= 0)
        return error;
    // Nobody can log in for a run that nobody watches.
    if (httpStatus == 401)
        return u"HTTP 401: the page asks for a login"_s;
    // The name Chromium gives every error status it is handed.
    return u"HTTP %1 net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s.arg(httpStatus);
}

namespace {

// The file systems whose files are the running system's own (its processes,
// devices and kernel), not documents: a browser reading them gets nothing
// that is a page, or the reader's own secrets.
bool systemsOwn(const QByteArray &path) {
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    static const unsigned long kinds[] = {
        0x9fa0UL,     // proc
        0x62656572UL, // sysfs
        0x64626720UL, // debugfs
        0x74726163UL, // tracefs
        0x73636673UL, // securityfs
        0x27e0ebUL,   // cgroup
        0x63677270UL, // cgroup2
        0x1cd1UL,     // devpts
        0xcafe4a11UL, // bpf
        0xde5e81e4UL, // efivarfs
    };
    return std::find(std::begin(kinds), std::end(kinds), static_cast<unsigned long>(fs.f_type)) !=
           std::end(kinds);
}

} // namespace

QString AddressRefusal(const QUrl &url) {
    constexpr qsizetype kLongestAddress = qsizetype(2) << 20;
    if (const qsizetype length = url.toEncoded().size(); length > kLongestAddress)
        return u"the address is %1 bytes long; a browser takes at most 2 MiB"_s.arg(length);
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return {};
    if (systemsOwn(name))
        return u"%1 is a file of the running system's own, not a page"_s.arg(path);
    if (S_ISDIR(info.st_mode))
        return ::access(name.constData(), R_OK | X_OK) == 0
                   ? QString()
                   : u"the folder %1 cannot be listed: permission denied"_s.arg(path);
    if (!S_ISREG(info.st_mode))
        return u"%1 is not a file but a device, a pipe or a socket: no page can be read from it"_s.arg(path);
    if (::access(name.constData(), R_OK) != 0)
        return u"the file %1 cannot be read: permission denied"_s.arg(path);
    return {};
}
