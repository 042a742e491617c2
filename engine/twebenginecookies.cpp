#include "engine/twebenginecookies.h"

#include "engine/profilecookies.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

using namespace Qt::Literals::StringLiterals;

namespace {

// A burst of cookies (a login page sets several) is kept in one write.
constexpr int kKeepAfterMs = 500;

// A cookie given back as it was made: one of the host alone (no leading dot)
// is set from its host's address without a domain, since a domain named in
// the cookie would make it one of every subdomain.
void giveBack(QWebEngineCookieStore *store, QNetworkCookie cookie) {
    if (cookie.domain().startsWith(u'.')) {
        store->setCookie(cookie);
        return;
    }
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? u"https"_s : u"http"_s);
    origin.setHost(cookie.domain());
    origin.setPath(u"/"_s);
    cookie.setDomain(QString());
    store->setCookie(cookie, origin);
}

} // namespace

TWebEngineCookies::TWebEngineCookies(QWebEngineProfile *profile, const QString &folder, QObject *parent)
    : QObject(parent), FFolder(folder) {
    QWebEngineCookieStore *store = profile->cookieStore();
    // A cookie replaced is removed and added again.
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie &cookie) {
        FCookies.insert(keyOf(cookie), cookie);
        FGivenBack.remove(keyOf(cookie));
        changed();
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie &cookie) {
        // The engine's own copy of one given back goes first: a run that
        // ended before it was back must not lose it.
        if (FGivenBack.contains(keyOf(cookie)))
            return;
        FCookies.remove(keyOf(cookie));
        changed();
    });
    // Known at once, not when the engine has read its database: what is kept
    // before then is whole. Where they cannot be read, nothing is kept, and
    // the engine's database stays the only record.
    QList<QNetworkCookie> known;
    QString error;
    bool kept = false;
    if (!FFolder.isEmpty() && ReadProfileCookies(FFolder, &known, &error, &kept)) {
        for (const QNetworkCookie &cookie : known)
            FCookies.insert(keyOf(cookie), cookie);
        FKeep = new QTimer(this);
        FKeep->setSingleShot(true);
        FKeep->setInterval(kKeepAfterMs);
        connect(FKeep, &QTimer::timeout, this, &TWebEngineCookies::keep);
        // The kept ones are newer than the engine's database, which may
        // still hold a login since left or miss one made just before the
        // last run ended.
        if (kept) {
            store->deleteAllCookies();
            for (const QNetworkCookie &cookie : known) {
                FGivenBack.insert(keyOf(cookie));
                giveBack(store, cookie);
            }
        }
    }
    // Those kept on disk from earlier sessions arrive as added ones.
    store->loadAllCookies();
}

TWebEngineCookies::~TWebEngineCookies() {
    // A change not yet kept is kept now.
    if (FKeep && FKeep->isActive())
        keep();
}

QString TWebEngineCookies::keyOf(const QNetworkCookie &cookie) {
    return cookie.domain() + u'\n' + cookie.path() + u'\n' + QString::fromUtf8(cookie.name());
}

void TWebEngineCookies::changed() {
    if (FKeep && !FKeep->isActive())
        FKeep->start();
}

void TWebEngineCookies::keep() {
    FKeep->stop();
    // A folder that cannot take the file leaves the engine's own database
    // the only record, as it was before the program kept one.
    WriteKeptLogins(FFolder, FCookies.values());
}
