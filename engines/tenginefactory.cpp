/*
 * Decides between two engines, then builds and owns what the decision needs. prepareEmbedded or
 * prepareChromium comes first; from then on the presence of FChromium steers warmUp, mainBrowser,
 * batchPages and probe. Browsers are owned by FMain and FPages and handed out as plain pointers
 * that hold until closeBrowsers. FEmbedded is a second, typed view of FMain, set only for the
 * embedded engine, and captureEngines and mustEndAtOnce depend on it.
 */
#include "engines/tenginefactory.h"

#include "chromium/chromiumprocess.h"
#include "chromium/devtoolspipe.h"
#include "chromium/tchromiumbrowser.h"
#include "engine/tengineapp.h"
#include "engine/twebenginebrowser.h"
#include "engines/enginechoice.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace Qt::Literals::StringLiterals;

TEngineChoice ChooseEngine(const QString &asked) {
    TEngineChoice choice;
    if (!asked.isEmpty()) {
        // Any other non-empty text means the embedded engine, without a notice and without a look
        // for an installed Chromium.
        choice.chromium = asked == u"chromium"_s;
        return choice;
    }
    QString executable;
    choice.chromium = SystemChromiumFound(&executable, true);
    if (!choice.chromium)
        choice.notice =
            u"the pages render with the embedded engine (Chromium %1, which gets no security fixes): no "
            u"system Chromium was found; install the chromium package, or say --engine embedded"_s.arg(
                QLatin1String(qWebEngineChromiumVersion()));
    return choice;
}

QString BuiltInBrowserCaption() {
    // A version such as "102.0.5005.177" is cut at its first dot to "102".
    return u"Built-in browser (Chromium %1)"_s.arg(
        QString::fromLatin1(qWebEngineChromiumVersion()).section(u'.', 0, 0));
}

TEngineFactory::TEngineFactory(const TFolders &folders, const QString &company, const QString &product)
    : FFolders(folders), FProduct(product),
      FOptions(std::make_unique<TEngineOptions>(TEngineApp::DefaultOptions(folders, company, product))) {}

// Closing here, before the members go, ends the browsers while FChromium still holds the pipe they
// were built on. After an earlier closeBrowsers there is nothing left to do.
TEngineFactory::~TEngineFactory() {
    closeBrowsers();
}

QString TEngineFactory::logFile() const {
    return FOptions->logFile;
}

bool TEngineFactory::runningAsRoot() const {
    return FOptions->runningAsRoot;
}

QString TEngineFactory::sandboxNotice(bool chromium, bool noSandbox) const {
    if (chromium)
        return noSandbox ? u"Chromium runs without its sandbox (--no-sandbox)"_s : QString();
    return FOptions->runningAsRoot ? u"running as root, so the embedded engine's pages run without a sandbox "
                                     u"(--engine chromium keeps one)"_s
                                   : QString();
}

bool TEngineFactory::prepareEmbedded(QString *error) {
    FEngineApp = std::make_unique<TEngineApp>(*FOptions);
    return FEngineApp->StartMainProcess(error);
}

void TEngineFactory::prepareChromium(bool noSandbox, bool freshProfile) {
    FChromium = std::make_unique<TRunChromium>(*FOptions, noSandbox, freshProfile);
}

void TEngineFactory::warmUp() {
    QString error;
    // The error is dropped here: batchPages calls start again and hands its own error to the
    // caller.
    if (FChromium)
        FChromium->pipe()->start(&error);
}

TBrowserEngine *TEngineFactory::mainBrowser() {
    if (FMain)
        return FMain.get();
    if (FChromium) {
        FMain = std::make_unique<TChromiumBrowser>(FChromium->pipe());
        return FMain.get();
    }
    auto embedded = std::make_unique<TWebEngineBrowser>(FOptions->cacheFolder, FProduct);
    // Taken before the move: FMain knows its browser as a TBrowserEngine, while Logins and
    // HasAbandonedPages are called through this pointer.
    FEmbedded = embedded.get();
    FMain = std::move(embedded);
    return FMain.get();
}

TCaptureEngines TEngineFactory::captureEngines() {
    TCaptureEngines engines;
    if (!FEmbedded)
        return engines;
    // The window's runs may capture with the system's Chromium, logged in as the window is.
    engines.browserCaption = BuiltInBrowserCaption();
    // The closure keeps the bare pointer and calls Logins when an engine is made, so the offer
    // must not be used to make one after closeBrowsers.
    engines.system = SystemChromiumOffer(*FOptions, [browser = FEmbedded] { return browser->Logins(); });
    return engines;
}

QList<TBrowserEngine *> TEngineFactory::batchPages(int jobs, bool freshProfile, QString *error) {
    QList<TBrowserEngine *> pages;
    if (FChromium) {
        if (!FChromium->pipe()->start(error))
            return {};
        for (int i = 0; i < jobs; ++i) {
            // Growing the vector moves the owners, not the browsers, so pointers already in pages
            // stay valid. FMain is left alone in this branch.
            FPages.push_back(std::make_unique<TChromiumBrowser>(FChromium->pipe()));
            pages.append(FPages.back().get());
        }
        return pages;
    }
    // Pages on one profile: the others share the first one's.
    auto first = std::make_unique<TWebEngineBrowser>(freshProfile ? QString() : FOptions->cacheFolder,
                                                     freshProfile ? QString() : FProduct);
    pages.append(first.get());
    // Counting starts at 1 because first is already in the list: 3 jobs give first, later owned by
    // FMain, and two more in FPages.
    for (int i = 1; i < jobs; ++i) {
        FPages.push_back(std::make_unique<TWebEngineBrowser>(first.get()));
        pages.append(FPages.back().get());
    }
    FEmbedded = first.get();
    FMain = std::move(first);
    return pages;
}

void TEngineFactory::probe(int deadlineMs, std::function<void(const QString &error)> done) {
    if (!FChromium)
        return done(QString());
    FChromium->pipe()->probe(deadlineMs, std::move(done));
}

void TEngineFactory::closeBrowsers() {
    // The pages on the main browser's profile go before it.
    FPages.clear();
    // From here mustEndAtOnce answers false and captureEngines comes back empty, so mustEndAtOnce
    // has to be asked before the browsers are closed.
    FEmbedded = nullptr;
    FMain.reset();
}

bool TEngineFactory::mustEndAtOnce() const {
    return FEmbedded && FEmbedded->HasAbandonedPages();
}

QStringList TEngineFactory::VersionLines() {
    // Which binary each kind of run starts: a batch and a one-shot the
    // headless shell where it is installed, the window's runs Chromium.
    const auto named = [](const QString &executable) {
        // An empty version drops the path too and reads "not found"; otherwise the line ends like
        // "Chromium 120.0.1 (/usr/bin/chromium)".
        const QString version = TChromiumProcess::VersionOf(executable);
        return version.isEmpty() ? u"not found"_s : version + u" ("_s + executable + u')';
    };
    return {u"embedded engine: Chromium %1 (Qt WebEngine %2)"_s.arg(
                QLatin1String(qWebEngineChromiumVersion()), QLatin1String(qWebEngineVersion())),
            u"system engine (--engine chromium, the default where installed): "_s +
                named(TChromiumProcess::UnattendedExecutable()),
            u"system engine of the window's runs: "_s + named(TChromiumProcess::DefaultExecutable())};
}

QString TEngineFactory::UnattendedExecutable() {
    return TChromiumProcess::UnattendedExecutable();
}
