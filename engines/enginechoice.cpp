/*
 * Starts a Chromium process for a run and wraps the same start as an offer that can be taken up
 * later. Both constructors collect cookies and pass them to launch, which settles the account,
 * then the folders, then builds the pipe. A failure on the way is not thrown: FError travels with
 * the launch description. The offer works through closures, so its caption and engine are worked
 * out when asked for.
 */
#include "engines/enginechoice.h"

#include "app/programoutput.h"
#include "chromium/devtoolspipe.h"
#include "chromium/tchromiumbrowser.h"
#include "engine/profilecookies.h"
#include "engine/tengineapp.h"

#include <QDir>
#include <QFileInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace Qt::Literals::StringLiterals;

bool SystemChromiumFound(QString *executable, bool unattended) {
    *executable =
        unattended ? TChromiumProcess::UnattendedExecutable() : TChromiumProcess::DefaultExecutable();
    // *executable is filled in even when the answer is false, so callers go by the result and not
    // by the path.
    return !executable->isEmpty() && QFileInfo(*executable).isExecutable();
}

TRunChromium::TRunChromium(const TEngineOptions &options, bool noSandbox, bool freshProfile) {
    QDir().mkpath(QFileInfo(options.logFile).absolutePath());
    SendStandardErrorTo(options.logFile);
    QList<QNetworkCookie> cookies;
    QString error;
    if (!freshProfile && !ReadProfileCookies(options.cacheFolder, &cookies, &error))
        SayLine(error + u"; the pages load without the window's logins"_s);
    launch(TChromiumProcess::UnattendedExecutable(), options, noSandbox, freshProfile, cookies);
    // launch has to come first: it creates the FPipe whose signal is connected here.
    connect(FPipe.get(), &TDevToolsPipe::cookiesRefused, this, [](const QString &reason) {
        SayLine(u"Chromium did not take the window's logins: "_s + reason);
    });
}

TRunChromium::TRunChromium(const TEngineOptions &options, const QList<QNetworkCookie> &logins,
                           QObject *parent)
    : QObject(parent) {
    // The window's logins as they stand are the run's: a profile kept from
    // earlier runs would keep what the user has since logged out of.
    launch(TChromiumProcess::DefaultExecutable(), options, false, true, logins);
}

void TRunChromium::launch(const QString &executable, const TEngineOptions &options, bool noSandbox,
                          bool freshProfile, const QList<QNetworkCookie> &cookies) {
    TChromiumAccount account;
    // Beside the embedded engine's profile, which is "cache".
    const QString userProfile = QFileInfo(options.cacheFolder).absolutePath() + u"/chromium"_s;
    // The folders are made only once the account is known. Either failure skips the notice, yet
    // the pipe below is still built, so pipe() is not null after construction.
    if (ChromiumAccountFor(noSandbox, &account, &FError) &&
        FFolders.make(account, userProfile, freshProfile, &FError) && !FFolders.notice().isEmpty())
        SayLine(FFolders.notice());
    FPipe = std::make_unique<TDevToolsPipe>(TChromiumLaunch{executable, account, FFolders.profile(),
                                                            FFolders.run(), options.logFile, noSandbox,
                                                            cookies, FError});
}

TRunChromium::~TRunChromium() = default;

TEngineOffer SystemChromiumOffer(const TEngineOptions &options,
                                 std::function<QList<QNetworkCookie>()> logins) {
    TEngineOffer offer;
    QString executable;
    if (!SystemChromiumFound(&executable, false))
        offer.unavailable = u"No system Chromium was found: install the chromium package."_s;
    // Asking Chromium its version takes a start of it: only once the name is shown.
    offer.caption = [executable, version = std::make_shared<QString>()] {
        // The shared pointer lets copies of the closure reuse one answer: "Chromium 120.0.1" is
        // kept as "Chromium 120". An empty answer is not kept, so the next call asks again.
        if (version->isEmpty())
            *version = TChromiumProcess::VersionOf(executable).section(u'.', 0, 0);
        return u"%1 (system)"_s.arg(version->isEmpty() ? u"Chromium"_s : *version);
    };
    offer.make = [options, logins = std::move(logins)]() -> std::unique_ptr<TBrowserEngine> {
        // It has no parent until the browser exists, because the browser needs its pipe first. As
        // a QObject child it is deleted by the base destructor, after TChromiumBrowser's own has
        // run.
        auto *chromium = new TRunChromium(options, logins(), nullptr);
        auto engine = std::make_unique<TChromiumBrowser>(chromium->pipe());
        // Chromium ends with the engine, after its page is closed.
        chromium->setParent(engine.get());
        return engine;
    };
    return offer;
}
