/*
 * Turns the rows of a profile's SQLite cookie table into Qt cookies in one pass. Each row is
 * either skipped or appended, and a failure at opening, querying or stepping leaves the list empty
 * and sets the error text. The database and the statement are held by guards declared in that
 * order, so the statement is finalized before its connection closes, as sqlite3_close needs.
 */
#include "engine/profilecookies.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The engine's times count microseconds from 1601-01-01 UTC.
constexpr qint64 kEpochDeltaSeconds = 11644473600;

// For example, 13000000000000000 becomes 13000000000 - 11644473600 = 1355526400 seconds, which is
// 2012-12-14 23:06:40 UTC. Fractions of a second are dropped.
QDateTime fromEngineTime(qint64 microseconds) {
    return QDateTime::fromSecsSinceEpoch(microseconds / 1000000 - kEpochDeltaSeconds, Qt::UTC);
}

// Copies the bytes, since SQLite's pointer is valid only until the next step. A NULL column gives
// an empty array.
QByteArray column(sqlite3_stmt *row, int index) {
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(row, index)),
                      sqlite3_column_bytes(row, index));
}

QNetworkCookie::SameSite sameSite(int stored) {
    switch (stored) {
    case 0:
        return QNetworkCookie::SameSite::None;
    case 1:
        return QNetworkCookie::SameSite::Lax;
    case 2:
        return QNetworkCookie::SameSite::Strict;
    default:
        return QNetworkCookie::SameSite::Default;
    }
}

} // namespace

bool ReadProfileCookies(const QString &profileFolder, QList<QNetworkCookie> *cookies, QString *error) {
    cookies->clear();
    const QString path = profileFolder + u"/Cookies"_s;
    if (!QFileInfo::exists(path))
        return true;
    sqlite3 *opened = nullptr;
    // Read-only: the engine's database is never changed from here.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro";
    // The path is percent-encoded, so a question mark in a folder name cannot be taken for the
    // start of the URI's parameters.
    const int status =
        sqlite3_open_v2(uri.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Guarded before the status is checked, because a failed open usually still returns a handle
    // that must be closed.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> database(opened, sqlite3_close);
    const auto failed = [&](const char *what) {
        *error = u"the browser profile's cookies (%1) cannot be read: %2 (%3)"_s.arg(
            path, QLatin1String(what), QString::fromUtf8(opened ? sqlite3_errmsg(opened) : "out of memory"));
        return false;
    };
    if (status != SQLITE_OK)
        return failed("open");
    // If another connection holds a lock, SQLite retries for up to two seconds before it reports
    // busy.
    sqlite3_busy_timeout(opened, 2000);
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(opened,
                           "SELECT host_key, name, value, length(encrypted_value), path, expires_utc,"
                           " has_expires, is_secure, is_httponly, samesite FROM cookies",
                           -1, &prepared, nullptr) != SQLITE_OK)
        return failed("query");
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, sqlite3_finalize);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        // An empty value with no encrypted bytes is a real empty cookie and is kept.
        const QByteArray value = column(prepared, 2);
        // An encrypted value needs the engine's key, which only the engine has.
        if (value.isEmpty() && sqlite3_column_int(prepared, 3) > 0)
            continue;
        const bool hasExpiry = sqlite3_column_int(prepared, 6) != 0;
        const QDateTime expires = fromEngineTime(sqlite3_column_int64(prepared, 5));
        if (hasExpiry && expires <= now)
            continue;
        QNetworkCookie cookie(column(prepared, 1), value);
        // A host key with a leading dot is a domain cookie; one without is the host's alone.
        cookie.setDomain(QString::fromUtf8(column(prepared, 0)));
        cookie.setPath(QString::fromUtf8(column(prepared, 4)));
        // Without an expiration date Qt treats it as a session cookie.
        if (hasExpiry)
            cookie.setExpirationDate(expires);
        cookie.setSecure(sqlite3_column_int(prepared, 7) != 0);
        cookie.setHttpOnly(sqlite3_column_int(prepared, 8) != 0);
        cookie.setSameSitePolicy(sameSite(sqlite3_column_int(prepared, 9)));
        cookies->append(cookie);
    }
    // The loop also ends on an error such as busy or corrupt, so the rows read until then are
    // dropped rather than passed off as the whole set.
    if (step != SQLITE_DONE) {
        cookies->clear();
        return failed("read");
    }
    return true;
}
