#pragma once

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

class QWebEngineProfile;

// The cookies of a profile as they stand now, those set a moment ago
// included (the engine writes them to disk only every so often): the logins
// made in the window, for another engine to be handed.
class TWebEngineCookies : public QObject {
    Q_OBJECT
public:
    explicit TWebEngineCookies(QWebEngineProfile *profile, QObject *parent = nullptr);

    QList<QNetworkCookie> all() const { return FCookies.values(); }

private:
    static QString keyOf(const QNetworkCookie &cookie);

    QHash<QString, QNetworkCookie> FCookies;
};
