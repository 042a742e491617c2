#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>

// The cookies the embedded engine keeps in a profile folder (its "Cookies"
// database), read without starting the engine, so that another engine can
// be handed the window's logins. Expired cookies and those whose value the
// engine stored encrypted are left out. A folder without the database has
// none; false, with the reason, when the database is there but cannot be read.
bool ReadProfileCookies(const QString &profileFolder, QList<QNetworkCookie> *cookies, QString *error);
