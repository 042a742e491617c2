#include "engine/profilecookies.h"

#include "app/partfile.h"

#include <QDateTime>
#include <QFile>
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

const char kKeptHeader[] = "# Glintpage logins 1\n";

QString keptPath(const QString &profileFolder) {
    return profileFolder + u"/Logins"_s;
}

bool expired(const QNetworkCookie &cookie, const QDateTime &now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

// One cookie per line, as a Set-Cookie header would give it, domain and all.
// A file without the heading line was never written whole and is not taken:
// *kept stays false.
bool readKept(const QString &path, QList<QNetworkCookie> *cookies, bool *kept, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"the kept logins (%1) cannot be read: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    *kept = bytes.startsWith(kKeptHeader);
    if (!*kept)
        return true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(line)) {
            if (!expired(cookie, now))
                cookies->append(cookie);
        }
    }
    return true;
}

bool readEngineDatabase(const QString &path, QList<QNetworkCookie> *cookies, QString *error) {
    sqlite3 *opened = nullptr;
    // Read-only: the engine's database is never changed from here.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro";
    const int status =
        sqlite3_open_v2(uri.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> database(opened, sqlite3_close);
    const auto failed = [&](const char *what) {
        *error = u"the browser profile's cookies (%1) cannot be read: %2 (%3)"_s.arg(
            path, QLatin1String(what), QString::fromUtf8(opened ? sqlite3_errmsg(opened) : "out of memory"));
        return false;
    };
    if (status != SQLITE_OK)
        return failed("open");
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
        if (hasExpiry)
            cookie.setExpirationDate(expires);
        cookie.setSecure(sqlite3_column_int(prepared, 7) != 0);
        cookie.setHttpOnly(sqlite3_column_int(prepared, 8) != 0);
        cookie.setSameSitePolicy(sameSite(sqlite3_column_int(prepared, 9)));
        cookies->append(cookie);
    }
    if (step != SQLITE_DONE) {
        cookies->clear();
        return failed("read");
    }
    return true;
}

} // namespace

bool ReadProfileCookies(const QString &profileFolder, QList<QNetworkCookie> *cookies, QString *error,
                        bool *kept) {
    cookies->clear();
    bool fromKept = false;
    if (kept)
        *kept = false;
    if (QFileInfo::exists(keptPath(profileFolder))) {
        if (!readKept(keptPath(profileFolder), cookies, &fromKept, error))
            return false;
        if (kept)
            *kept = fromKept;
        if (fromKept)
            return true;
    }
    const QString path = profileFolder + u"/Cookies"_s;
    return !QFileInfo::exists(path) || readEngineDatabase(path, cookies, error);
}

QString WriteKeptLogins(const QString &profileFolder, const QList<QNetworkCookie> &cookies) {
    QByteArray bytes = kKeptHeader;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie &cookie : cookies) {
        if (!expired(cookie, now))
            bytes += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    }
    const QString path = keptPath(profileFolder);
    // Created empty for the owner first: the file that replaces it keeps its
    // permissions, so the logins are never readable by others, not even for
    // a moment. Left empty, it is not taken for kept logins.
    QFile first(path);
    QString why;
    if (!first.exists() && !first.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        why = first.errorString();
    first.close();
    if (why.isEmpty())
        why = ReplaceFileWith(path, bytes);
    // An older copy would stand for logins made or left since: without one,
    // the engine's database is the record again.
    if (!why.isEmpty())
        QFile::remove(path);
    return why;
}
