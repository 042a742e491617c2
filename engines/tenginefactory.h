#pragma once

#include "app/folders.h"
#include "capture/engineoffer.h"
#include "capture/tbrowserengine.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TEngineApp;
class TRunChromium;
class TWebEngineBrowser;
struct TEngineOptions;

// Which engine an unattended capture renders with: the one asked for
// ("chromium" or "embedded"), or, when none is, the system's Chromium where
// it is installed and the embedded engine otherwise. notice, when not
// empty, is the one line that tells the user the embedded engine was taken
// for want of the other, and what that means.
struct TEngineChoice {
    bool chromium = true;
    QString notice;
};

TEngineChoice ChooseEngine(const QString &asked);

// The window's own browser as a menu names it: "Built-in browser (Chromium 102)".
QString BuiltInBrowserCaption();

// The one place that chooses, builds and owns the browser engines of a start
// of the program: the window's own browser and the system's Chromium its runs
// may capture with, the one-shot's engine, and the batch's pages. Above it
// the program knows engines only as TBrowserEngine.
//
// An engine is readied (prepare) before the application object exists, as
// Qt WebEngine asks; its browsers are made once it does, and closed
// (closeBrowsers) before it goes.
class TEngineFactory {
public:
    TEngineFactory(const TFolders &folders, const QString &company, const QString &product);
    ~TEngineFactory();
    TEngineFactory(const TEngineFactory &) = delete;
    TEngineFactory &operator=(const TEngineFactory &) = delete;

    // Where the engines' own messages go.
    QString logFile() const;
    bool runningAsRoot() const;
    // The line said whenever pages run without a sandbox, empty when they keep one.
    QString sandboxNotice(bool chromium, bool noSandbox) const;

    // Readies the embedded engine: its switches and its log. False, with the
    // reason, when it cannot start.
    bool prepareEmbedded(QString *error);
    // Readies the system's Chromium for a run nobody watches: its profile
    // kept from run to run (with the window's logins), or a fresh one.
    void prepareChromium(bool noSandbox, bool freshProfile);

    // Starts the system's Chromium now, where it is the engine, so that it
    // comes up while the rest of the program does; a start that fails is
    // said by the first page that needs it.
    void warmUp();
    // The main browser of the window or of the one-shot, made on the first call.
    TBrowserEngine *mainBrowser();
    // What the window's runs may capture with besides its own browser.
    TCaptureEngines captureEngines();
    // The batch's pages, one per job: pages of the run's Chromium, or
    // browsers of the embedded engine on the window's profile (its logins)
    // unless a fresh one is asked for. Empty, with the reason, when the
    // system's Chromium cannot start.
    QList<TBrowserEngine *> batchPages(int jobs, bool freshProfile, QString *error);
    // Sees that the system's Chromium answers and makes a page; done gets
    // why not, or empty (at once for the embedded engine).
    void probe(int deadlineMs, std::function<void(const QString &error)> done);
    // Closes every browser made; before the application object goes.
    void closeBrowsers();
    // Pages were set aside whose print never ended, which the embedded
    // engine cannot tear down: the process ends without tearing it down.
    bool mustEndAtOnce() const;

    // What --version says of both engines, a line each.
    static QStringList VersionLines();
    // The executable an unattended run of the system's Chromium starts.
    static QString UnattendedExecutable();

private:
    TFolders FFolders;
    QString FProduct;
    std::unique_ptr<TEngineOptions> FOptions;
    std::unique_ptr<TEngineApp> FEngineApp;
    std::unique_ptr<TRunChromium> FChromium;
    // The main browser first; the batch's other pages share its profile and go before it.
    std::unique_ptr<TBrowserEngine> FMain;
    // The main browser where it is the embedded engine's: the window's logins are its.
    TWebEngineBrowser *FEmbedded = nullptr;
    std::vector<std::unique_ptr<TBrowserEngine>> FPages;
};
