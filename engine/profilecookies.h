#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>

// The cookies of a profile folder, read without starting the engine, so that
// another engine can be handed the window's logins: those the program kept
// there (below) where it kept any, else those of the embedded engine's own
// "Cookies" database. Expired cookies and those whose value the engine stored
// encrypted are left out. A folder with neither file has none; false, with
// the reason, when the file is there but cannot be read. *kept says whether
// they came from the program's own file.
bool ReadProfileCookies(const QString &profileFolder, QList<QNetworkCookie> *cookies, QString *error,
                        bool *kept = nullptr);

// The engine writes its database only every half minute or so, and on its
// way out in the background: a run that ends soon after a login or a logout
// can end before it is written. So the program keeps its own copy of the
// profile's cookies as it last saw them, in "Logins" beside the database,
// readable by the owner alone. The reason when it could not, else empty (and
// then no copy is left, lest an old one stand for the present).
QString WriteKeptLogins(const QString &profileFolder, const QList<QNetworkCookie> &cookies);
