#include "engine/twebenginecookies.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

TWebEngineCookies::TWebEngineCookies(QWebEngineProfile *profile, QObject *parent) : QObject(parent) {
    QWebEngineCookieStore *store = profile->cookieStore();
    // A cookie replaced is removed and added again.
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie &cookie) { FCookies.insert(keyOf(cookie), cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie &cookie) { FCookies.remove(keyOf(cookie)); });
    // Those kept on disk from earlier sessions arrive as added ones.
    store->loadAllCookies();
}

QString TWebEngineCookies::keyOf(const QNetworkCookie &cookie) {
    return cookie.domain() + u'\n' + cookie.path() + u'\n' + QString::fromUtf8(cookie.name());
}
