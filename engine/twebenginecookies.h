#pragma once

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;
class QWebEngineProfile;

// The cookies of a profile as they stand now, those set a moment ago
// included (the engine writes them to disk only every so often): the logins
// made in the window, for another engine to be handed. A profile kept in a
// folder has them kept there too (WriteKeptLogins), soon after each change
// and as this object goes, and given back to the engine as it starts.
class TWebEngineCookies : public QObject {
    Q_OBJECT
public:
    // folder: where the profile keeps its data; empty for one in memory.
    TWebEngineCookies(QWebEngineProfile *profile, const QString &folder, QObject *parent = nullptr);
    ~TWebEngineCookies() override;

    QList<QNetworkCookie> all() const { return FCookies.values(); }

private:
    static QString keyOf(const QNetworkCookie &cookie);
    void changed();
    void keep();

    QString FFolder;
    QHash<QString, QNetworkCookie> FCookies;
    // Those given back to the engine that it has not yet told of as added.
    QSet<QString> FGivenBack;
    // Runs while a change is not yet kept.
    QTimer *FKeep = nullptr;
};
