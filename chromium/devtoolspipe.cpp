#include "chromium/devtoolspipe.h"

#include "chromium/devtoolstransport.h"

#include <QJsonArray>
#include <QNetworkCookie>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a closing Chromium is given before it is killed.
constexpr int kCloseGraceMs = 3000;

// The protocol's cookie parameters. A host key without a leading dot is
// the host's alone, which the protocol sets through an address, not a domain.
QJsonArray cookieParams(const QList<QNetworkCookie> &cookies) {
    QJsonArray params;
    for (const QNetworkCookie &cookie : cookies) {
        QJsonObject param{{u"name"_s, QString::fromUtf8(cookie.name())},
                          {u"value"_s, QString::fromUtf8(cookie.value())},
                          {u"path"_s, cookie.path().isEmpty() ? u"/"_s : cookie.path()},
                          {u"secure"_s, cookie.isSecure()},
                          {u"httpOnly"_s, cookie.isHttpOnly()}};
        if (cookie.domain().startsWith(u'.'))
            param.insert(u"domain"_s, cookie.domain());
        else
            param.insert(u"url"_s, QString((cookie.isSecure() ? u"https://"_s : u"http://"_s) +
                                           cookie.domain() + param.value(u"path"_s).toString()));
        // Without an expiry the protocol makes it a session cookie.
        if (!cookie.isSessionCookie())
            param.insert(u"expires"_s, double(cookie.expirationDate().toSecsSinceEpoch()));
        switch (cookie.sameSitePolicy()) {
        case QNetworkCookie::SameSite::None:
            param.insert(u"sameSite"_s, u"None"_s);
            break;
        case QNetworkCookie::SameSite::Lax:
            param.insert(u"sameSite"_s, u"Lax"_s);
            break;
        case QNetworkCookie::SameSite::Strict:
            param.insert(u"sameSite"_s, u"Strict"_s);
            break;
        // Left out, so that Chromium applies its own default.
        case QNetworkCookie::SameSite::Default:
            break;
        }
        params.append(param);
    }
    return params;
}

} // namespace

TDevToolsPipe::TDevToolsPipe(TChromiumLaunch launch, QObject *parent)
    : QObject(parent), FProcess(std::move(launch)) {
    connect(&FProcess, &TChromiumProcess::exited, this, [this] { lost(u"Chromium ended"_s); });
    connect(&FConnection, &TDevToolsConnection::lost, this, &TDevToolsPipe::lost);
}

TDevToolsPipe::~TDevToolsPipe() {
    if (!running())
        return;
    // Asked to close, as a browser window is closed; killed if it does not.
    FConnection.send(u"Browser.close"_s, {});
    FProcess.end(QString(), kCloseGraceMs, true);
}

bool TDevToolsPipe::start(QString *error) {
    if (running())
        return true;
    int commands = -1;
    int replies = -1;
    if (!FProcess.start(&commands, &replies, error))
        return false;
    FConnection.attach(new TDevToolsTransport(replies, commands));
    const QList<QNetworkCookie> cookies = FProcess.launch().cookies + FAddedCookies;
    if (!cookies.isEmpty()) {
        // The first call: every page is made after it.
        FConnection.send(u"Storage.setCookies"_s, {{u"cookies"_s, cookieParams(cookies)}}, {},
                         [this](const QJsonObject &, const QString &failure) {
                             if (!failure.isEmpty() && running())
                                 Q_EMIT cookiesRefused(failure);
                         });
    }
    return true;
}

void TDevToolsPipe::send(const QString &method, const QJsonObject &params, const QString &sessionId,
                         TReply reply, int deadlineMs) {
    QString error;
    start(&error);
    FConnection.send(method, params, sessionId, std::move(reply), deadlineMs, error);
}

void TDevToolsPipe::addCookies(const QList<QNetworkCookie> &cookies) {
    // Every page of the run hands the run's cookies over: each is handed to Chromium once.
    QList<QNetworkCookie> fresh;
    for (const QNetworkCookie &cookie : cookies) {
        if (!std::any_of(FAddedCookies.cbegin(), FAddedCookies.cend(),
                         [&cookie](const QNetworkCookie &added) { return added.hasSameIdentifier(cookie); }))
            fresh.append(cookie);
    }
    if (fresh.isEmpty())
        return;
    FAddedCookies += fresh;
    if (running())
        FConnection.send(u"Storage.setCookies"_s, {{u"cookies"_s, cookieParams(fresh)}}, {},
                         [this](const QJsonObject &, const QString &failure) {
                             if (!failure.isEmpty())
                                 Q_EMIT cookiesRefused(failure);
                         });
}

void TDevToolsPipe::probe(int deadlineMs, std::function<void(const QString &error)> done) {
    send(
        u"Browser.getVersion"_s, {}, {},
        [this, deadlineMs, done](const QJsonObject &, const QString &error) {
            // One that answers with a refusal is running, and means it.
            if (!error.isEmpty())
                return done(running() ? u"it refused Browser.getVersion: "_s + error : error);
            send(
                u"Target.createTarget"_s, {{u"url"_s, u"about:blank"_s}}, {},
                [this, done](const QJsonObject &created, const QString &failure) {
                    if (!failure.isEmpty())
                        return done(u"no page can be made: "_s + failure);
                    send(u"Target.closeTarget"_s, {{u"targetId"_s, created.value(u"targetId"_s)}});
                    done(QString());
                },
                deadlineMs);
        },
        deadlineMs);
}

void TDevToolsPipe::lost(const QString &why) {
    if (!running())
        return;
    // A Chromium whose pipe closed is given a moment to end of itself, so
    // that how it ended can be told.
    const QString reason =
        FProcess.end(why, why == u"Chromium ended"_s ? kCloseGraceMs : 0, FConnection.answered());
    // The pages hear of it first, and may start Chromium again at once; the
    // calls left open are then answered, for whoever still waits on one.
    FConnection.close(reason, [this, reason] { Q_EMIT ended(reason); });
}
