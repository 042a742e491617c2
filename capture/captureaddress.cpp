#include "capture/captureaddress.h"

#include "app/filenames.h"
#include "capture/tbrowserengine.h"

#include <algorithm>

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
