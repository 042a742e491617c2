#pragma once

#include "tloopbackserver.h"
#include "ttlsserver.h"

#include <QList>
#include <QString>

// An address that fails the way real sites fail, and a pattern for the whole
// of the reason the engine names (empty where any reason will do).
struct TFailingSite {
    QByteArray name;
    QString address;
    QString reason;
};

// Servers on loopback for each failure: a refused port, an unknown host, a
// missing local file, an HTTP error status, a Basic-auth page, a body cut
// short and a self-signed certificate.
class TFailingSites {
public:
    // missingFolder: where the missing local file would be.
    bool setUp(const QString &missingFolder);

    QList<TFailingSite> sites;

private:
    TLoopbackServer FServer;
    TTlsServer FTls{QStringLiteral("stranger")};
};
