/*
 * Turns capture options into DevTools calls and answers. ApplyPageLook sends what holds for a
 * whole page, while LoginAnswer and HeadersFor work out the reply to a single challenge or
 * request. Extra headers take one of two routes: set once on the page when headersEverywhere is
 * on, otherwise added request by request. On the second route, and for logins, SameOrigin against
 * the entry address keeps the options' values from other sites.
 */
#include "chromium/chromiumpageoptions.h"

#include "chromium/devtoolssession.h"

#include <tuple>

using namespace Qt::Literals::StringLiterals;

void ApplyPageLook(const TCaptureOptions &o, TDevToolsSession *page) {
    if (!o.userAgent.isEmpty())
        page->call(u"Emulation.setUserAgentOverride"_s, {{u"userAgent"_s, o.userAgent}});
    // Media and colour scheme travel in one call, so either one set sends both; the other goes as
    // an empty string or an empty list.
    if (!o.media.isEmpty() || !o.colorScheme.isEmpty()) {
        QJsonArray features;
        if (!o.colorScheme.isEmpty())
            features.append(QJsonObject{{u"name"_s, u"prefers-color-scheme"_s}, {u"value"_s, o.colorScheme}});
        page->call(u"Emulation.setEmulatedMedia"_s, {{u"media"_s, o.media}, {u"features"_s, features}});
    }
    // Alpha 0 makes the default background fully transparent.
    if (o.omitBackground)
        page->call(u"Emulation.setDefaultBackgroundColorOverride"_s,
                   {{u"color"_s, QJsonObject{{u"r"_s, 0}, {u"g"_s, 0}, {u"b"_s, 0}, {u"a"_s, 0}}}});
    if (o.headersEverywhere) {
        QJsonObject headers;
        // A JSON object holds a name once, so of repeated names the last value is kept.
        for (const auto &[name, value] : o.headers)
            headers.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        page->call(u"Network.setExtraHTTPHeaders"_s, {{u"headers"_s, headers}});
    }
}

bool PagesAlike(const TCaptureOptions &a, const TCaptureOptions &b) {
    // An option that changes how a page is made must join this tuple, or pages that differ would
    // compare as alike.
    const auto made = [](const TCaptureOptions &o) {
        return std::make_tuple(o.userAgent, o.media, o.colorScheme, o.omitBackground, o.headers,
                               o.headersEverywhere, o.user, o.deviceScaleFactor);
    };
    return made(a) == made(b);
}

bool PausesForHeaders(const TCaptureOptions &options) {
    // With headersEverywhere the page already has the headers from ApplyPageLook, so no request
    // needs to be held for them.
    return !options.headers.isEmpty() && !options.headersEverywhere;
}

QJsonObject LoginAnswer(const TCaptureOptions &options, const QJsonObject &challenge, const QUrl &entry) {
    // A challenge without a source counts as the server's. An empty user cancels the login even on
    // the entry's own server, and the password is then left out of the answer.
    const bool ours = challenge.value(u"source"_s).toString() != u"Proxy"_s &&
                      SameOrigin(QUrl(challenge.value(u"origin"_s).toString()), entry) &&
                      !options.user.isEmpty();
    QJsonObject answer{{u"response"_s, ours ? u"ProvideCredentials"_s : u"CancelAuth"_s}};
    if (ours) {
        answer.insert(u"username"_s, options.user);
        answer.insert(u"password"_s, options.password);
    }
    return answer;
}

QJsonArray HeadersFor(const TCaptureOptions &options, const QJsonObject &request, const QUrl &entry) {
    if (options.headers.isEmpty() || !SameOrigin(QUrl(request.value(u"url"_s).toString()), entry))
        return {};
    QJsonArray headers;
    const QJsonObject sent = request.value(u"headers"_s).toObject();
    // The result is the complete list, the request's own headers first and the options' after
    // them. Names are not merged: one present in both appears twice.
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it)
        headers.append(QJsonObject{{u"name"_s, it.key()}, {u"value"_s, it.value().toString()}});
    for (const auto &[name, value] : options.headers)
        headers.append(
            QJsonObject{{u"name"_s, QString::fromLatin1(name)}, {u"value"_s, QString::fromUtf8(value)}});
    return headers;
}
