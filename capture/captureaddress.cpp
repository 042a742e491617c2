#include "capture/captureaddress.h"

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

QString NotAWebAddress(const QString &entry) {
    QString shown = entry;
    // The reason goes into one-line messages and report rows.
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u'\uFFFD';
    }
    return u"'%1' is not a web address"_s.arg(shown);
}

QString LoadFailureReason(const QString &error, int httpStatus) {
    if (httpStatus <= 0)
        return error;
    // The name Chromium gives every error status it is handed.
    return u"HTTP %1 net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s.arg(httpStatus);
}
