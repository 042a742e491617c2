#include "engine/twebenginebrowser.h"

#include "engine/twebenginearchive.h"
#include "engine/twebenginecookies.h"
#include "engine/twebenginedevtools.h"
#include "engine/twebenginedownloads.h"
#include "engine/twebenginegrabber.h"
#include "engine/twebengineheaders.h"
#include "engine/twebenginepage.h"
#include "engine/twebenginepopups.h"
#include "engine/twebengineprint.h"
#include "engine/twebenginerequests.h"
#include "engine/twebengineservedfile.h"

#include <QAuthenticator>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString terminationText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    switch (status) {
    case QWebEnginePage::AbnormalTerminationStatus:
        return u"ended abnormally with exit code %1"_s.arg(exitCode);
    case QWebEnginePage::CrashedTerminationStatus:
        return u"crashed"_s;
    case QWebEnginePage::KilledTerminationStatus:
        return u"was killed"_s;
    case QWebEnginePage::NormalTerminationStatus:
        break;
    }
    return u"ended"_s;
}

// Chromium's net::ERR_ABORTED: a navigation that ended without a page.
constexpr int kErrAborted = -3;

} // namespace

TWebEngineBrowser::TWebEngineBrowser(const QString &cacheFolder, const QString &profileName, QObject *parent)
    : TBrowserEngine(parent), FCloseGrace(new QTimer(this)) {
    if (cacheFolder.isEmpty() || profileName.isEmpty()) {
        FProfile = new QWebEngineProfile(this);
    } else {
        // A named profile keeps its data on disk: logins, cookies and local
        // storage outlive the session, as in any browser.
        FProfile = new QWebEngineProfile(profileName, this);
        FProfile->setPersistentStoragePath(cacheFolder);
        FProfile->setCachePath(cacheFolder);
        FProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    // Chromium's own default families on Linux, which the desktop's font
    // configuration maps to its fonts (Liberation, made to the metrics of
    // the first two): a page that names none is laid out, and broken into
    // printed pages, as current Chromium does. The engine's defaults are
    // the toolkit's fonts instead.
    QWebEngineSettings *settings = FProfile->settings();
    settings->setFontFamily(QWebEngineSettings::StandardFont, u"Times New Roman"_s);
    settings->setFontFamily(QWebEngineSettings::SerifFont, u"Times New Roman"_s);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, u"Arial"_s);
    settings->setFontFamily(QWebEngineSettings::FixedFont, u"Monospace"_s);
    FCookies = new TWebEngineCookies(FProfile, FProfile->isOffTheRecord() ? QString() : cacheFolder, this);
    init();
}

QList<QNetworkCookie> TWebEngineBrowser::Logins() const {
    return FCookies ? FCookies->all() : QList<QNetworkCookie>();
}

TWebEngineBrowser::TWebEngineBrowser(TWebEngineBrowser *sibling, QObject *parent)
    : TBrowserEngine(parent), FProfile(sibling->FProfile), FCloseGrace(new QTimer(this)),
      FOwnsProfile(false) {
    init();
}

void TWebEngineBrowser::init() {
    FDownloads = new TWebEngineDownloads(this);
    FServedFile = new TWebEngineServedFile(this);
    FRequests = new TWebEngineRequests(this);
    FArchive = new TWebEngineArchive(this);
    FPopups = new TWebEnginePopups(this, [this](QWebEngineView *view, int browserId) {
        TWebEnginePage *page = newPage(view);
        wirePage(page, view, browserId);
        return page;
    });
    FDevTools = new TWebEngineDevTools(FProfile, this);
    connect(FDevTools, &TWebEngineDevTools::closedThemselves, this, [this](int browserId) {
        CloseDevTools(browserId);
        Q_EMIT DevToolsClosed(browserId);
    });
    connect(FPopups, &TWebEnginePopups::Closed, FDevTools, &TWebEngineDevTools::forget);
    FPrint = new TWebEnginePrint(this);
    FHeaders = new TWebEngineHeaders(this);
    connect(FPrint, &TWebEnginePrint::finished, this, [this](bool ok, const QString &error) {
        Q_EMIT PdfPrintFinished(ok, error);
        if (FCloseWaiting && !(FPage && FPage->dialogOpen()))
            closeNow();
    });
    FGrabber = new TWebEngineGrabber({[this] { return static_cast<QWebEnginePage *>(FPage); },
                                      [this] { return FView.data(); }, [this] { return FHost.data(); }},
                                     this);
    // Every browser on a profile hears of all its downloads: each takes its own pages'.
    connect(FProfile, &QWebEngineProfile::downloadRequested, this, &TWebEngineBrowser::downloadRequested);
    FCloseGrace->setSingleShot(true);
    FCloseGrace->setInterval(kCloseGraceMs);
    connect(FCloseGrace, &QTimer::timeout, this, [this] {
        // The print will not come back: the page is set aside so the close can go on.
        setAside();
        closeNow();
    });
}

TWebEngineBrowser::~TWebEngineBrowser() {
    if (!FAbandoned.isEmpty()) {
        // Set-aside pages must outlive everything they use, the profile
        // included; the program ends without tearing them down.
        if (FOwnsProfile)
            FProfile->setParent(nullptr);
        return;
    }
    // Pages must go before their profile.
    FRequests->answerPending();
    delete FDownloads;
    delete FPopups;
    delete FView;
}

bool TWebEngineBrowser::CreateBrowser(QWidget *host) {
    if (FView)
        return true;
    if (!host)
        return false;
    FHost = host;
    if (!host->layout()) {
        // One cell: the view, and over it the cover until the first page.
        auto *layout = new QGridLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Whichever goes first, the host or the view, the browser is gone.
    connect(host, &QObject::destroyed, this, &TWebEngineBrowser::browserDestroyed);
    FBrowserId = ++FLastBrowserId;
    attachView();
    coverUntilFirstLoad();
    const int id = FBrowserId;
    QMetaObject::invokeMethod(
        this, [this, id] { Q_EMIT AfterCreated(id); }, Qt::QueuedConnection);
    return true;
}

void TWebEngineBrowser::coverUntilFirstLoad() {
    // The engine's empty view is a white sheet, a dark theme's too: the
    // host's colour covers it until a page comes. The view itself stays
    // shown, so that the engine prepares its page behind the cover.
    auto *grid = qobject_cast<QGridLayout *>(FHost->layout());
    if (!grid)
        return;
    FCover = new QWidget(FHost);
    FCover->setBackgroundRole(QPalette::Base);
    FCover->setAutoFillBackground(true);
    grid->addWidget(FCover, 0, 0);
    uncoverOnLoad();
}

// The page renewed before its first load hands the cover on to the new one.
void TWebEngineBrowser::uncoverOnLoad() {
    if (FCover)
        connect(FPage, &QWebEnginePage::loadStarted, FCover, &QObject::deleteLater, Qt::SingleShotConnection);
}

TWebEnginePage *TWebEngineBrowser::newPage(QWebEngineView *view) {
    TPageHooks hooks;
    hooks.unattended = [this] { return FUnattended; };
    hooks.answered = [this](const QString &text) { Q_EMIT JavaScriptDialogAnswered(text); };
    hooks.dialogEnded = [this] { dialogEnded(); };
    hooks.createWindow = [this] { return createPopup(); };
    auto *page = new TWebEnginePage(FProfile, view, std::move(hooks));
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, FPopupsAllowed);
    view->setPage(page);
    return page;
}

void TWebEngineBrowser::attachView() {
    FView = new QWebEngineView(FHost);
    FPage = newPage(FView);
    if (auto *grid = qobject_cast<QGridLayout *>(FHost->layout()))
        grid->addWidget(FView, 0, 0);
    else
        FHost->layout()->addWidget(FView);
    wirePage(FPage, FView, FBrowserId);
    uncoverOnLoad();

    FLoadAsked = false;
    connect(FPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // Until the load asked for has started, what the page reports is the
        // end of a navigation that the load cut short: taken as the end of
        // the load, the page before would be saved under the new entry.
        if (FLoadAsked && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            FLoadOfEntry = std::exchange(FLoadAsked, false);
            FLoginAsked = false;
            FClosedItself = false;
            FServedFile->release();
        } else if (FClosedItself && info.errorCode() == kErrAborted) {
            // The page closed itself as it loaded, which cut its load short:
            // what it shows is the page.
            FLoadOfEntry = false;
            return endLoadAsShown();
        } else if (std::exchange(FLoadOfEntry, false) && FUnattended &&
                   info.status() == QWebEngineLoadingInfo::LoadStoppedStatus &&
                   info.errorCode() == kErrAborted) {
            // Perhaps a file rather than a page: the engine offers it only after this.
            return FServedFile->hold();
        }
        // The engine gives a file or its own pages a status of 200 too; only a server's answer has one.
        const bool served = info.url().scheme().startsWith(u"http"_s);
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && served &&
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            Q_EMIT ResponseStatus(info.errorCode());
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            // A login nobody gave ends the load with the engine's "too many retries".
            const int status = FLoginAsked ? 401
                               : info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                                   ? info.errorCode()
                                   : 0;
            Q_EMIT LoadFailed(info.errorString(), status);
        }
        // The title of the page that loaded, also when it is the title the
        // page before had (the same address again): it names the file.
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            Q_EMIT TitleChange(FPage->title());
        Q_EMIT LoadingStateChange(info.status() == QWebEngineLoadingInfo::LoadStartedStatus);
    });
    connect(FPage, &QWebEnginePage::loadProgress, this,
            [this](int percent) { Q_EMIT LoadingProgressChange(percent / 100.0); });
    connect(FPage, &QWebEnginePage::titleChanged, this, &TBrowserEngine::TitleChange);
    // A window that nobody opened by script stays: its page is what is captured.
    connect(FPage, &QWebEnginePage::windowCloseRequested, this, [this] {
        FClosedItself = true;
        if (FServedFile->holding()) {
            FServedFile->release();
            endLoadAsShown();
        }
    });
    // Nobody is asked for a login: the authenticator left untouched refuses
    // it, unless the run gives one for the entry's own server.
    connect(FPage, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &requestUrl, QAuthenticator *authenticator) {
                if (!FOptions.user.isEmpty() && FHeaders->entryOrigin(requestUrl)) {
                    authenticator->setUser(FOptions.user);
                    authenticator->setPassword(FOptions.password);
                    return;
                }
                FLoginAsked = true;
            });
    FPage->setUrlRequestInterceptor(FHeaders);
    connect(FPage, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &url) { Q_EMIT AddressChange(url.toString()); });
    connect(FPage, &QWebEnginePage::linkHovered, this, &TBrowserEngine::StatusMessage);
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                // What was asked of the page is never answered by it now.
                const QString why = u"the page's renderer "_s + terminationText(status, exitCode);
                FGrabber->pageGone(why);
                FPageCalls.failAll(this, why);
                Q_EMIT RenderProcessGone(terminationText(status, exitCode));
            });
    connect(FView, &QObject::destroyed, this, &TWebEngineBrowser::browserDestroyed);
}

void TWebEngineBrowser::endLoadAsShown() {
    Q_EMIT TitleChange(FPage->title());
    Q_EMIT LoadingStateChange(false);
}

// What every page of ours does the same way, the main one and pop-ups alike.
void TWebEngineBrowser::wirePage(TWebEnginePage *page, QWebEngineView *view, int browserId) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, browserId](const QPoint &at) {
        // The engine's own items first; the handlers add theirs after them.
        QMenu *menu = view->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        Q_EMIT ContextMenuRequested(browserId, menu);
        menu->popup(view->mapToGlobal(at));
    });
    FRequests->watch(page);
}

QWebEnginePage *TWebEngineBrowser::createPopup() {
    if (FClosing || !FView)
        return nullptr;
    QWebEnginePage *page = FPopups->open(FLastBrowserId + 1);
    if (page)
        ++FLastBrowserId;
    return page;
}

QWebEnginePage *TWebEngineBrowser::pageOf(int browserId) const {
    if (browserId == FBrowserId)
        return FPage;
    return FPopups->pageOf(browserId);
}

QWebEngineView *TWebEngineBrowser::detachView() {
    QWebEngineView *view = FView;
    FPage->disconnect(this);
    FView->disconnect(this);
    FView->hide();
    FView->setParent(nullptr);
    FView = nullptr;
    FPage = nullptr;
    // A print of the page set aside never answers here.
    FPrint->abandon();
    return view;
}

void TWebEngineBrowser::setAside() {
    if (FView)
        FAbandoned.append(detachView());
}

bool TWebEngineBrowser::Initialized() const {
    return FView != nullptr;
}

int TWebEngineBrowser::BrowserId() const {
    return FBrowserId;
}

void TWebEngineBrowser::CloseAllBrowsers() {
    if (FBrowserId == 0 || FClosing)
        return;
    FClosing = true;
    // Pop-ups, DevTools and whatever waits on an answer go first.
    FPopups->closeAll();
    CloseDevTools(FBrowserId);
    FRequests->answerPending();
    FDownloads->cancelAll();
    if (FPage && FPage->dialogOpen()) {
        // The close goes on once the dialog's own loop has returned.
        FCloseWaiting = true;
        FPage->dismissDialogs();
        return;
    }
    if (FPrint->pending()) {
        FCloseWaiting = true;
        FCloseGrace->start();
        return;
    }
    closeNow();
}

void TWebEngineBrowser::dialogEnded() {
    if (!FCloseWaiting)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!FCloseWaiting || (FPage && FPage->dialogOpen()))
                return;
            if (FPrint->pending())
                FCloseGrace->start();
            else
                closeNow();
        },
        Qt::QueuedConnection);
}

void TWebEngineBrowser::closeNow() {
    FCloseWaiting = false;
    FCloseGrace->stop();
    TCloseBrowserAction action = TCloseBrowserAction::Close;
    Q_EMIT Close(FBrowserId, &action);
    // With Delay the owner destroys the host, and with it the view, later.
    if (action == TCloseBrowserAction::Close) {
        if (FView)
            FView->deleteLater();
        else
            browserDestroyed();
    }
}

void TWebEngineBrowser::browserDestroyed() {
    if (FBrowserId == 0)
        return;
    const int id = FBrowserId;
    FPage = nullptr;
    FBrowserId = 0;
    FClosing = false;
    FCloseWaiting = false;
    FCloseGrace->stop();
    // Queued: the view is still being torn down while this runs.
    QMetaObject::invokeMethod(
        this, [this, id] { Q_EMIT BeforeClose(id); }, Qt::QueuedConnection);
}

void TWebEngineBrowser::LoadURL(const QString &address) {
    if (!FPage)
        return;
    QUrl url = UrlOf(address);
    FHeaders->setEntry(url);
    // An entry that names nothing loadable still gives a finished load, so a
    // run never waits for a load that was never started.
    if (url.isEmpty())
        url = QUrl(u"about:blank"_s);
    FLoadAsked = true;
    FPage->load(url);
}

void TWebEngineBrowser::ExecuteJavaScript(const QString &script) {
    if (FPage)
        FPage->runJavaScript(script);
}

QString TWebEngineBrowser::SetRecorder(TExchangeRecorder *recorder) {
    // Qt WebEngine hands its pages' answers over without a way to read their bodies.
    return recorder ? u"the embedded engine cannot see the bodies of what its pages receive, so it cannot "
                      u"archive them: leave out --engine embedded (the system's Chromium archives)"_s
                    : QString();
}

QString TWebEngineBrowser::SetCaptureOptions(const TCaptureOptions &options) {
    // What Qt WebEngine 6.4 has no way to do is refused, never left out.
    const std::pair<bool, const char *> cannot[] = {
        {options.scale != 1, "--scale: the built-in browser (Qt WebEngine) cannot scale a print"},
        {options.cssPageSize,
         "--css-page-size: the built-in browser (Qt WebEngine) prints on the paper it is given"},
        {!options.headerHtml.isEmpty() || !options.footerHtml.isEmpty(),
         "--header-html, --footer-html: the built-in browser (Qt WebEngine) prints no header or footer"},
        {options.omitBackground, "--omit-background: the built-in browser's pictures have no transparency"},
        {!options.colorScheme.isEmpty() || !options.media.isEmpty(),
         "--color-scheme, --media: the built-in browser (Qt WebEngine 6.4) cannot emulate them"},
        {options.deviceScaleFactor != 1,
         "--device-scale-factor: the built-in browser draws at one pixel per pixel"},
        {options.waitNetworkIdle,
         "--wait-until networkidle: the built-in browser cannot tell when the network is idle"},
    };
    for (const auto &[refused, why] : cannot) {
        if (refused)
            return QString::fromLatin1(why) + u" (--engine chromium can)"_s;
    }
    FOptions = options;
    FPrint->setPageSetup(options);
    FHeaders->setHeaders(options.headers, options.headersEverywhere);
    if (!options.userAgent.isEmpty())
        FProfile->setHttpUserAgent(options.userAgent);
    for (const QNetworkCookie &cookie : options.cookies)
        FProfile->cookieStore()->setCookie(cookie);
    return {};
}

void TWebEngineBrowser::Evaluate(const QString &expression, TValueCallback done) {
    if (!FPage) {
        QMetaObject::invokeMethod(
            this, [done] { done({}, u"there is no browser"_s); }, Qt::QueuedConnection);
        return;
    }
    const int call = FPageCalls.begin([done](const QString &why) { done({}, why); });
    // What it threw is handed back as a value: the engine itself gives none.
    const QString wrapped =
        u"(() => { try { return {value: (%1)}; } catch (e) { return {thrown: String(e)}; } })()"_s.arg(
            expression);
    FPage->runJavaScript(
        wrapped, QWebEngineScript::MainWorld,
        [this, self = QPointer<TWebEngineBrowser>(this), call, done](const QVariant &result) {
            if (!self || !FPageCalls.end(call))
                return;
            const QVariantMap answer = result.toMap();
            if (answer.contains(u"thrown"_s))
                return done({}, answer.value(u"thrown"_s).toString());
            done(answer.value(u"value"_s), QString());
        });
}

void TWebEngineBrowser::SetPdfPrintOptions(bool landscape, bool printBackground) {
    FPrint->setOptions(landscape, printBackground);
}

void TWebEngineBrowser::PrintToPDF(const QString &path) {
    FPrint->print(FPage, path);
}

void TWebEngineBrowser::SaveArchive(const QString &path) {
    FArchive->save(FPage, path);
}

void TWebEngineBrowser::downloadRequested(QWebEngineDownloadRequest *request) {
    QWebEnginePage *page = request->page();
    if (FArchive->offer(request, FPage))
        return;
    if (page && page == FPage && FServedFile->holding() && FServedFile->offer(request))
        return;
    const bool ours = page ? page == FPage || FPopups->holds(page) : FOwnsProfile;
    if (ours)
        FDownloads->requested(request);
}

void TWebEngineBrowser::AbandonPrint() {
    if (!FPrint->pending() || !FView)
        return;
    setAside();
    attachView();
}

void TWebEngineBrowser::RenewPage() {
    if (!FView || FPrint->pending() || FPage->dialogOpen())
        return;
    // Later: this may run inside one of the old page's own callbacks.
    detachView()->deleteLater();
    attachView();
}

void TWebEngineBrowser::SetUnattended(bool unattended) {
    FUnattended = unattended;
}

void TWebEngineBrowser::CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) {
    FGrabber->capture(request, std::move(done));
}

void TWebEngineBrowser::MeasurePage(TSizeCallback done) {
    FGrabber->measure(std::move(done));
}

void TWebEngineBrowser::GetSource(TSourceCallback callback) {
    if (!FPage) {
        QMetaObject::invokeMethod(
            this, [callback] { callback({}, u"there is no browser"_s); }, Qt::QueuedConnection);
        return;
    }
    const int call = FPageCalls.begin([callback](const QString &why) { callback({}, why); });
    // Every document has a source; none means the page's renderer went first.
    FPage->toHtml([this, self = QPointer<TWebEngineBrowser>(this), call, callback](const QString &html) {
        if (self && FPageCalls.end(call))
            callback(html, html.isEmpty() ? u"the page's renderer is gone"_s : QString());
    });
}

void TWebEngineBrowser::ShowDevTools(int browserId, QWidget *host, bool inspectClicked) {
    FDevTools->show(browserId, pageOf(browserId), host, inspectClicked);
}

void TWebEngineBrowser::CloseDevTools(int browserId) {
    FDevTools->close(browserId, pageOf(browserId));
}

bool TWebEngineBrowser::AudioMuted() const {
    return FPage && FPage->isAudioMuted();
}

void TWebEngineBrowser::SetAudioMuted(bool muted) {
    if (FPage)
        FPage->setAudioMuted(muted);
}

void TWebEngineBrowser::SetFocus() {
    if (FView)
        FView->setFocus();
}

void TWebEngineBrowser::SetDownloadPath(int id, const QString &path) {
    FDownloads->setPath(id, path);
}

void TWebEngineBrowser::SetPopupsAllowed(bool allowed) {
    FPopupsAllowed = allowed;
    // The engine asks this before it makes the window, so the page's call
    // itself gives null; a click's window is asked for all the same and
    // refused when it comes.
    const auto apply = [allowed](QWebEnginePage *page) {
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
    };
    if (FPage)
        apply(FPage);
    FPopups->forEachPage(apply);
}

void TWebEngineBrowser::CancelDownload(int id) {
    FDownloads->cancel(id);
}

void TWebEngineBrowser::AnswerPermission(int requestId, bool grant) {
    FRequests->answerPermission(requestId, grant);
}

void TWebEngineBrowser::AnswerClientCertificate(int requestId, int index) {
    FRequests->answerCertificate(requestId, index);
}
