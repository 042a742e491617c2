#pragma once

#include "capture/engineoffer.h"
#include "chromium/chromiumfolders.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TDevToolsPipe;
struct TEngineOptions;

// The engine room's own parts, which TEngineFactory builds from.

// The system's Chromium the runs would start (unattended: a batch's or a
// one-shot's), when it is there to start.
bool SystemChromiumFound(QString *executable, bool unattended);

// The system's Chromium for one run: what it prints goes to the engine's
// log; its profile is the one kept from run to run (TChromiumFolders), or a
// fresh one of the run's own, removed once it ends.
class TRunChromium : public QObject {
    Q_OBJECT
public:
    // A run nobody watches: what the libraries print goes to the engine's log
    // from now on too, and the window's logins (read from its profile on
    // disk) are handed to Chromium unless a fresh profile is asked for. What
    // stands in the way of the logins is said, and the run goes on.
    TRunChromium(const TEngineOptions &options, bool noSandbox, bool freshProfile);
    // A run of the window, handed the window's logins as they stand.
    TRunChromium(const TEngineOptions &options, const QList<QNetworkCookie> &logins, QObject *parent);
    ~TRunChromium() override;
    TDevToolsPipe *pipe() const { return FPipe.get(); }

private:
    void launch(const QString &executable, const TEngineOptions &options, bool noSandbox, bool freshProfile,
                const QList<QNetworkCookie> &cookies);

    // Chromium ends, with the pipe, before its folders go.
    TChromiumFolders FFolders;
    QString FError;
    std::unique_ptr<TDevToolsPipe> FPipe;
};

// The system's Chromium as the engine of the window's runs: one Chromium per
// run, with its sandbox, handed what logins() gives at the run's start.
TEngineOffer SystemChromiumOffer(const TEngineOptions &options,
                                 std::function<QList<QNetworkCookie>()> logins);
