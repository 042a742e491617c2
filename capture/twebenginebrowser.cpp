#include "capture/twebenginebrowser.h"

#include "app/partfile.h"
#include "capture/pagelayout.h"
#include "capture/pagescripts.h"
#include "capture/pdfinfo.h"
#include "capture/twebenginedownloads.h"
#include "capture/twebenginepage.h"
#include "capture/twebengineservedfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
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

int permissionBits(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
        return MediaDeviceAudio;
    case QWebEnginePage::MediaVideoCapture:
        return MediaDeviceVideo;
    case QWebEnginePage::MediaAudioVideoCapture:
        return MediaDeviceAudio | MediaDeviceVideo;
    // Qt WebEngine shares the whole screen; it has no capture of one window.
    case QWebEnginePage::DesktopVideoCapture:
        return MediaDesktopVideo;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return MediaDesktopAudio | MediaDesktopVideo;
    default:
        return 0;
    }
}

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
    init();
}

TWebEngineBrowser::TWebEngineBrowser(TWebEngineBrowser *sibling, QObject *parent)
    : TBrowserEngine(parent), FProfile(sibling->FProfile), FCloseGrace(new QTimer(this)),
      FOwnsProfile(false) {
    init();
}

void TWebEngineBrowser::init() {
    FDownloads = new TWebEngineDownloads(this);
    FServedFile = new TWebEngineServedFile(this);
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
    answerPendingRequests();
    delete FDownloads;
    for (const TPopup &popup : std::as_const(FPopups))
        delete popup.host;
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
    auto *cover = new QWidget(FHost);
    cover->setBackgroundRole(QPalette::Base);
    cover->setAutoFillBackground(true);
    grid->addWidget(cover, 0, 0);
    connect(FPage, &QWebEnginePage::loadStarted, cover, &QObject::deleteLater, Qt::SingleShotConnection);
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

    FLoadAsked = false;
    connect(FPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // Until the load asked for has started, what the page reports is the
        // end of a navigation that the load cut short: taken as the end of
        // the load, the page before would be saved under the new entry.
        if (FLoadAsked && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            FLoadOfEntry = std::exchange(FLoadAsked, false);
            FServedFile->release();
        } else if (std::exchange(FLoadOfEntry, false) && FUnattended &&
                   info.status() == QWebEngineLoadingInfo::LoadStoppedStatus &&
                   info.errorCode() == kErrAborted) {
            // Perhaps a file rather than a page: the engine offers it only after this.
            return FServedFile->hold();
        }
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            Q_EMIT ResponseStatus(info.errorCode());
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            Q_EMIT LoadFailed(
                info.errorString(),
                info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0);
        Q_EMIT LoadingStateChange(info.status() == QWebEngineLoadingInfo::LoadStartedStatus);
    });
    connect(FPage, &QWebEnginePage::loadProgress, this,
            [this](int percent) { Q_EMIT LoadingProgressChange(percent / 100.0); });
    connect(FPage, &QWebEnginePage::titleChanged, this, &TBrowserEngine::TitleChange);
    connect(FPage, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &url) { Q_EMIT AddressChange(url.toString()); });
    connect(FPage, &QWebEnginePage::linkHovered, this, &TBrowserEngine::StatusMessage);
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    Q_EMIT RenderProcessGone(terminationText(status, exitCode));
            });
    connect(FView, &QObject::destroyed, this, &TWebEngineBrowser::browserDestroyed);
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
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                const int id = ++FLastRequestId;
                FPermissions.insert(id, {page, origin, feature});
                Q_EMIT PermissionRequested(id, origin, permissionBits(feature));
            });
    connect(page, &QWebEnginePage::featurePermissionRequestCanceled, this,
            [this, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                for (auto it = FPermissions.begin(); it != FPermissions.end(); ++it) {
                    if (it->page == page && it->origin == origin && it->feature == feature) {
                        const int id = it.key();
                        FPermissions.erase(it);
                        Q_EMIT PermissionRequestCanceled(id);
                        return;
                    }
                }
            });
    // A page that goes takes its questions with it: nobody is asked them any more.
    connect(page, &QObject::destroyed, this, [this] {
        for (auto it = FPermissions.begin(); it != FPermissions.end();) {
            if (it->page) {
                ++it;
                continue;
            }
            const int id = it.key();
            it = FPermissions.erase(it);
            Q_EMIT PermissionRequestCanceled(id);
        }
    });
    connect(page, &QWebEnginePage::selectClientCertificate, this,
            [this](QWebEngineClientCertificateSelection selection) {
                const int id = ++FLastRequestId;
                FCertificateRequests.emplace_back(id, selection);
                Q_EMIT ClientCertificateRequested(id, selection.host().host(), selection.certificates());
            });
}

QWebEnginePage *TWebEngineBrowser::createPopup() {
    if (FClosing || !FView)
        return nullptr;
    QWidget *host = nullptr;
    const int id = FLastBrowserId + 1;
    Q_EMIT PopupRequested(id, &host);
    if (!host)
        return nullptr;
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    TPopup popup;
    popup.id = FLastBrowserId = id;
    popup.host = host;
    popup.view = new QWebEngineView(host);
    popup.page = newPage(popup.view);
    host->layout()->addWidget(popup.view);
    wirePage(popup.page, popup.view, popup.id);
    FPopups.append(popup);
    // The window goes with its host; its page with its view.
    connect(host, &QObject::destroyed, this, [this, id] {
        FPopups.removeIf([id](const TPopup &p) { return p.id == id; });
        FDevTools.remove(id);
    });
    connect(popup.page, &QWebEnginePage::titleChanged, this,
            [this, host](const QString &title) { Q_EMIT PopupTitleChange(host, title); });
    connect(popup.page, &QWebEnginePage::urlChanged, this, [this, host, page = popup.page](const QUrl &url) {
        if (page->title().isEmpty())
            Q_EMIT PopupTitleChange(host, url.toDisplayString());
    });
    connect(popup.page, &QWebEnginePage::geometryChangeRequested, this,
            [this, host](const QRect &geometry) { Q_EMIT PopupGeometryRequested(host, geometry); });
    connect(popup.page, &QWebEnginePage::loadFinished, this, [this, host] { Q_EMIT PopupLoaded(host); });
    connect(popup.page, &QWebEnginePage::windowCloseRequested, host, &QWidget::close);
    return popup.page;
}

void TWebEngineBrowser::closePopups() {
    for (const TPopup &popup : std::as_const(FPopups)) {
        popup.page->dismissDialogs();
        // After the dialogs' own loops have returned.
        if (popup.host)
            QMetaObject::invokeMethod(popup.host, &QWidget::close, Qt::QueuedConnection);
    }
}

// A request nobody answered is answered with no before its page goes.
void TWebEngineBrowser::answerPendingRequests() {
    for (auto &request : FCertificateRequests)
        request.second.selectNone();
    FCertificateRequests.clear();
    FPermissions.clear();
}

QWebEnginePage *TWebEngineBrowser::pageOf(int browserId) const {
    if (browserId == FBrowserId)
        return FPage;
    for (const TPopup &popup : FPopups) {
        if (popup.id == browserId)
            return popup.page;
    }
    return nullptr;
}

QWebEngineView *TWebEngineBrowser::detachView() {
    QWebEngineView *view = FView;
    FPage->disconnect(this);
    FView->disconnect(this);
    FView->hide();
    FView->setParent(nullptr);
    FView = nullptr;
    FPage = nullptr;
    FPrintPending = false;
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
    closePopups();
    CloseDevTools(FBrowserId);
    answerPendingRequests();
    FDownloads->cancelAll();
    if (FPage && FPage->dialogOpen()) {
        // The close goes on once the dialog's own loop has returned.
        FCloseWaiting = true;
        FPage->dismissDialogs();
        return;
    }
    if (FPrintPending) {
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
            if (FPrintPending)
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

void TWebEngineBrowser::SetPdfPrintOptions(bool landscape, bool printBackground) {
    FLandscape = landscape;
    FPrintBackground = printBackground;
}

void TWebEngineBrowser::PrintToPDF(const QString &path) {
    const auto fail = [this](const QString &error) {
        QMetaObject::invokeMethod(
            this, [this, error] { Q_EMIT PdfPrintFinished(false, error); }, Qt::QueuedConnection);
    };
    if (!FPage)
        return fail(u"there is no browser"_s);
    if (FPrintPending)
        return fail(u"another print is still outstanding"_s);
    FPrintPending = true;
    const int serial = ++FPrintSerial;
    FPage->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, FPrintBackground);
    const QPageLayout layout = DefaultPdfPageLayout(FLandscape);
    // Qt WebEngine hands changed settings to the page from a zero timer of
    // its own. A zero timer started after it fires after it, so the print sees
    // the background choice just made (a queued call would come too early).
    // (QTimer::singleShot with 0 ms is a queued call too, hence a timer object.)
    auto *timer = new QTimer(FPage);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QPointer<TWebEngineBrowser> self(this);
    connect(timer, &QTimer::timeout, FPage, [self, page = FPage, timer, path, layout, serial] {
        timer->deleteLater();
        page->printToPdf(
            [self, path, serial](const QByteArray &pdf) {
                if (self && self->FPrintPending && serial == self->FPrintSerial)
                    self->printFinished(path, pdf, serial);
            },
            layout);
    });
    // The page's flex and grid layouts are made breakable between lines first.
    const int pageHeight = qRound(layout.paintRect(QPageLayout::Point).height() * 96 / 72);
    FPage->runJavaScript(PrintLayoutScript(pageHeight), QWebEngineScript::ApplicationWorld,
                         [timer](const QVariant &) { timer->start(); });
}

void TWebEngineBrowser::printFinished(const QString &path, const QByteArray &pdf, int serial) {
    // The bytes are written here rather than by the engine, so that a full
    // disk or a short write is seen and named.
    const QString creator =
        QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
    const QString error = pdf.isEmpty() ? u"the browser engine produced no PDF"_s
                                        : WriteFileInPlace(path, WithPdfInfo(pdf, FPage->title(), creator));
    // The print counts as finished once the page is its own again, so that
    // its source, asked for next, holds nothing of the print's.
    QPointer<TWebEngineBrowser> self(this);
    FPage->runJavaScript(PrintLayoutCleanupScript(), QWebEngineScript::ApplicationWorld,
                         [self, serial, error](const QVariant &) {
                             if (!self || !self->FPrintPending || serial != self->FPrintSerial)
                                 return;
                             self->FPrintPending = false;
                             Q_EMIT self->PdfPrintFinished(error.isEmpty(), error);
                             if (self->FCloseWaiting && !(self->FPage && self->FPage->dialogOpen()))
                                 self->closeNow();
                         });
}

void TWebEngineBrowser::SaveArchive(const QString &path) {
    if (!FPage || !FArchivePath.isEmpty()) {
        const QString error = FPage ? u"another archive is still being saved"_s : u"there is no browser"_s;
        QMetaObject::invokeMethod(
            this, [this, error] { Q_EMIT ArchiveSaved(error); }, Qt::QueuedConnection);
        return;
    }
    // The engine saves it as a download of the page's own, at an absolute path only.
    FArchivePath = QFileInfo(path).absoluteFilePath();
    FPage->save(FArchivePath, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
}

void TWebEngineBrowser::archiveChanged() {
    if (!FArchive)
        return;
    const QWebEngineDownloadRequest::DownloadState state = FArchive->state();
    if (state == QWebEngineDownloadRequest::DownloadRequested ||
        state == QWebEngineDownloadRequest::DownloadInProgress)
        return;
    FArchive->disconnect(this);
    const QString error = state == QWebEngineDownloadRequest::DownloadCompleted ? QString()
                          : state == QWebEngineDownloadRequest::DownloadCancelled
                              ? u"the archive's download was cancelled"_s
                              : u"the archive could not be saved: "_s + FArchive->interruptReasonString();
    FArchive = nullptr;
    FArchivePath.clear();
    Q_EMIT ArchiveSaved(error);
}

void TWebEngineBrowser::downloadRequested(QWebEngineDownloadRequest *request) {
    QWebEnginePage *page = request->page();
    if (request->isSavePageDownload() && page && page == FPage && !FArchivePath.isEmpty() && !FArchive) {
        FArchive = request;
        const QFileInfo target(FArchivePath);
        request->setDownloadDirectory(target.absolutePath());
        request->setDownloadFileName(target.fileName());
        connect(request, &QWebEngineDownloadRequest::stateChanged, this, &TWebEngineBrowser::archiveChanged);
        request->accept();
        return archiveChanged();
    }
    if (page && page == FPage && FServedFile->holding() && FServedFile->offer(request))
        return;
    const bool ours = page ? page == FPage || std::any_of(FPopups.cbegin(), FPopups.cend(),
                                                          [page](const TPopup &p) { return p.page == page; })
                           : FOwnsProfile;
    if (ours)
        FDownloads->requested(request);
}

void TWebEngineBrowser::AbandonPrint() {
    if (!FPrintPending || !FView)
        return;
    setAside();
    attachView();
}

void TWebEngineBrowser::RenewPage() {
    if (!FView || FPrintPending || FPage->dialogOpen())
        return;
    // Later: this may run inside one of the old page's own callbacks.
    detachView()->deleteLater();
    attachView();
}

void TWebEngineBrowser::SetUnattended(bool unattended) {
    FUnattended = unattended;
}

void TWebEngineBrowser::answerDevTools(bool success, const QVariantMap &result) {
    QMetaObject::invokeMethod(
        this, [this, success, result] { Q_EMIT DevToolsMethodResult(success, result); },
        Qt::QueuedConnection);
}

void TWebEngineBrowser::answerScreenshot(const QImage &picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || picture.size().isEmpty() || !picture.save(&buffer, "PNG"))
        return answerDevTools(false,
                              {{u"code"_s, -32000}, {u"message"_s, u"Unable to capture screenshot"_s}});
    answerDevTools(true, {{u"data"_s, QString::fromLatin1(png.toBase64())}});
}

void TWebEngineBrowser::ExecuteDevToolsMethod(const QString &method, const QVariantMap &params) {
    if (method == u"Page.getLayoutMetrics"_s && FPage) {
        // Asked of the page itself: the engine's own idea of the size lags behind a new page.
        FPage->runJavaScript(
            u"[document.documentElement.scrollWidth, Math.max(document.documentElement.scrollHeight,"
            " document.body ? document.body.scrollHeight : 0)]"_s,
            QWebEngineScript::ApplicationWorld, [this](const QVariant &size) {
                const QVariantList sides = size.toList();
                answerDevTools(true,
                               {{u"cssContentSize"_s, QVariantMap{{u"x"_s, 0},
                                                                  {u"y"_s, 0},
                                                                  {u"width"_s, sides.value(0).toInt()},
                                                                  {u"height"_s, sides.value(1).toInt()}}}});
            });
        return;
    }
    if (method != u"Page.captureScreenshot"_s)
        return answerDevTools(false,
                              {{u"code"_s, -32601}, {u"message"_s, u"'%1' wasn't found"_s.arg(method)}});
    if (!FView || !FView->isVisible())
        return answerDevTools(
            false,
            {{u"code"_s, -32000}, {u"message"_s, u"Unable to capture screenshot: the page is not shown"_s}});
    const bool beyond = params.value(u"captureBeyondViewport"_s).toBool();
    const QVariantMap clip = params.value(u"clip"_s).toMap();
    const auto shoot = [this, beyond, clip] {
        whenPainted([this, beyond, clip] {
            if (!beyond)
                return answerScreenshot(FView->grab().toImage());
            grabBeyondViewport(QSize(clip.value(u"width"_s, FView->width()).toInt(),
                                     clip.value(u"height"_s, FPage->contentsSize().height()).toInt()));
        });
    };
    if (params.value(u"afterScrollToEnd"_s).toBool())
        return whenScrolledToEnd(shoot);
    shoot();
}

// The scroll script moves the page down a step at a time until it is at its
// end, and stops on the step that gets there; a picture taken meanwhile would
// be scrolled away under it.
void TWebEngineBrowser::whenScrolledToEnd(std::function<void()> ready) {
    static const QString atEnd =
        u"!document.body || window.innerHeight + window.scrollY >= document.body.scrollHeight"_s;
    QElapsedTimer clock;
    clock.start();
    askUntil(atEnd, [clock, ready = std::move(ready)](const QVariant &done) {
        if (!done.toBool() && clock.elapsed() < kScrollEndLimitMs)
            return false;
        ready();
        return true;
    });
}

void TWebEngineBrowser::askUntil(const QString &script, std::function<bool(const QVariant &)> answered) {
    // Each question holds the next one alive only while it is pending.
    const auto ask = std::make_shared<std::function<void()>>();
    *ask = [this, script, answered = std::move(answered), again = std::weak_ptr(ask),
            page = QPointer<QWebEnginePage>(FPage)] {
        if (!page || page != FPage)
            return; // renewed or set aside meanwhile: the caller's time-out answers
        // In a world of its own, out of the page's scripts' reach.
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                            [this, answered, next = again.lock(), page](const QVariant &answer) {
                                if (page && page == FPage && !answered(answer))
                                    QTimer::singleShot(kGrabIntervalMs, page, [next] { (*next)(); });
                            });
    };
    (*ask)();
}

// The engine shows the last page until the new one has painted, and shows a
// new page a little after the page has painted (half a second after, for a
// page without text or pictures); what the view showed meanwhile, even a
// changing picture, belongs to the page before. The page's own paint timing
// says when it painted: from then on, the first change of the view is the
// page, and a view that does not change is taken once the engine has surely
// shown it. A page that never paints (a blank one) is taken after
// kNewFrameLimitMs.
void TWebEngineBrowser::whenPainted(std::function<void()> ready) {
    static const QString script =
        u"(() => {"
        " const paints = performance.getEntriesByType('paint');"
        " const first = paints.find(e => e.name == 'first-paint');"
        " const contentful = paints.find(e => e.name == 'first-contentful-paint');"
        " if (contentful) return [contentful.startTime + %1 - performance.now(), true];"
        " if (first) return [first.startTime + %2 - performance.now(), false];"
        " return null; })()"_s.arg(kShownAfterContentfulPaintMs)
            .arg(kShownAfterPaintMs);
    QElapsedTimer clock;
    clock.start();
    askUntil(script, [this, clock, ready = std::move(ready),
                      page = QPointer<QWebEnginePage>(FPage)](const QVariant &wait) {
        if (wait.isNull() && clock.elapsed() < kNewFrameLimitMs)
            return false;
        const QVariantList answer = wait.toList();
        const int ms = qBound(0, answer.value(0).toInt(), kShownAfterPaintMs);
        // A page with content is shown as soon as the view changes; one
        // without is held back for a while, so only time tells.
        if (answer.value(1).toBool()) {
            const QImage shown = FView->grab().toImage();
            pollGrabs(
                ms, [shown](const QImage &now) { return now != shown; },
                [ready](const QImage &) { ready(); });
            return true;
        }
        QTimer::singleShot(ms, page, [this, ready, page] {
            if (page && page == FPage)
                ready();
        });
        return true;
    });
}

// The view is made as wide as asked for and as tall as the engine paints at
// once (it leaves the rest of a larger view blank), and the page is grabbed
// in parts, scrolled from its top to the height asked for; then the view
// gets its size back. A part is grabbed once the engine shows it (see
// grabPart) and grabs hold still (a page that never stops moving is taken as
// it is after a while).
void TWebEngineBrowser::grabBeyondViewport(const QSize &size) {
    // Even a picture the size of the view is taken from the top: the page
    // may have been scrolled.
    const QSize wanted = size.expandedTo(QSize(1, 1));
    auto whole = std::make_shared<QImage>(wanted, QImage::Format_RGB32);
    whole->fill(Qt::white);
    const int partHeight = qBound(1, kMostPaintedPixels / wanted.width(), wanted.height());
    const QSize before = FHost->size();
    FHost->resize(wanted.width(), partHeight);
    grabPart(whole, 0, before);
}

namespace {

// A colour a page is most unlikely to show at all the points looked at.
const QColor kVeil(1, 2, 3);

// How many of a grid of points over the picture show the veil, of how many:
// the engine paints a large view in tiles, so a frame may show it in part.
std::pair<int, int> veiledPoints(const QImage &picture) {
    int veiled = 0;
    int points = 0;
    for (int y = picture.height() / 32; y < picture.height(); y += qMax(1, picture.height() / 16)) {
        for (int x = picture.width() / 16; x < picture.width(); x += qMax(1, picture.width() / 8)) {
            ++points;
            veiled += picture.pixelColor(x, y) == kVeil;
        }
    }
    return {veiled, points};
}

bool wholyVeiled(const QImage &picture) {
    const auto [veiled, points] = veiledPoints(picture);
    return points > 0 && veiled == points;
}

bool unveiled(const QImage &picture) {
    return veiledPoints(picture).first == 0;
}

} // namespace

// The engine may show an earlier frame for a while after a scroll or a
// resize, and a frame that does not change looks settled, so the view is
// first veiled in one colour until a grab shows the veil; the veil goes in
// the same task as the scroll, so the first grab without it shows the part.
void TWebEngineBrowser::grabPart(const std::shared_ptr<QImage> &whole, int top, const QSize &before) {
    const QString veil =
        u"(() => { const v = document.createElement('div'); v.id = 'glintpage-grab-veil';"
        " v.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647; pointer-events: none;"
        " background: rgb(%1, %2, %3)'; document.documentElement.appendChild(v); return true; })()"_s
            .arg(kVeil.red())
            .arg(kVeil.green())
            .arg(kVeil.blue());
    const QString scroll =
        u"(() => { const v = document.getElementById('glintpage-grab-veil'); if (v) v.remove();"
        " window.scrollTo({left: 0, top: %1, behavior: 'instant'}); return window.scrollY; })()"_s.arg(top);
    const QPointer<QWebEnginePage> page(FPage);
    FPage->runJavaScript(
        veil, QWebEngineScript::ApplicationWorld, [this, whole, top, before, page, scroll](const QVariant &) {
            if (!page || page != FPage)
                return; // renewed or set aside meanwhile: the caller's time-out answers
            pollGrabs(kSettleLimitMs, wholyVeiled, [this, whole, top, before, page, scroll](const QImage &) {
                page->runJavaScript(scroll, QWebEngineScript::ApplicationWorld,
                                    [this, whole, top, before, page](const QVariant &y) {
                                        if (!page || page != FPage)
                                            return;
                                        // The last part stops where the page does.
                                        const int at = y.toInt();
                                        QImage last;
                                        const QSize part = FView->size();
                                        const auto shown = [part, last](const QImage &now) mutable {
                                            const bool still =
                                                now.size() == part && unveiled(now) && now == last;
                                            last = now;
                                            return still;
                                        };
                                        pollGrabs(kSettleLimitMs, shown,
                                                  [this, whole, top, at, before, part](const QImage &now) {
                                                      QPainter(whole.get()).drawImage(QPoint(0, at), now);
                                                      const int next = at + part.height();
                                                      if (at >= top && next < whole->height())
                                                          return grabPart(whole, next, before);
                                                      FHost->resize(before);
                                                      answerScreenshot(*whole);
                                                  });
                                    });
            });
        });
}

void TWebEngineBrowser::pollGrabs(int limitMs, std::function<bool(const QImage &)> accept,
                                  std::function<void(const QImage &)> done) {
    // The timer goes with the view, so the view outlives every grab, and a
    // page renewed or set aside meanwhile gives no answer (the caller's
    // time-out does): a renewed view is deleted with its timer, one set
    // aside lives on and is no longer the browser's.
    auto *poll = new QTimer(FView);
    poll->setInterval(kGrabIntervalMs);
    QElapsedTimer clock;
    clock.start();
    const auto check = [this, poll, clock, limitMs, view = FView.data(), accept = std::move(accept),
                        done = std::move(done)] {
        if (view != FView) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        const QImage now = view->grab().toImage();
        if (!accept(now) && clock.elapsed() < limitMs)
            return;
        poll->stop();
        poll->deleteLater();
        done(now);
    };
    connect(poll, &QTimer::timeout, this, check);
    poll->start();
    check();
}

void TWebEngineBrowser::GetSource(TSourceCallback callback) {
    if (FPage)
        FPage->toHtml([callback = std::move(callback)](const QString &html) { callback(html); });
}

void TWebEngineBrowser::ShowDevTools(int browserId, QWidget *host, bool inspectClicked) {
    QWebEnginePage *page = pageOf(browserId);
    if (!page || !host)
        return;
    QPointer<QWebEngineView> &tools = FDevTools[browserId];
    if (!tools || tools->parentWidget() != host) {
        delete tools;
        if (!host->layout()) {
            auto *layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        tools = new QWebEngineView(host);
        tools->setPage(new QWebEnginePage(FProfile, tools));
        host->layout()->addWidget(tools);
        page->setDevToolsPage(tools->page());
    }
    // Qt WebEngine inspects only where the last context menu was opened.
    if (inspectClicked)
        page->triggerAction(QWebEnginePage::InspectElement);
}

void TWebEngineBrowser::CloseDevTools(int browserId) {
    QPointer<QWebEngineView> tools = FDevTools.take(browserId);
    if (QWebEnginePage *page = pageOf(browserId))
        page->setDevToolsPage(nullptr);
    delete tools;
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
    if (FPage)
        FPage->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
    for (const TPopup &popup : std::as_const(FPopups))
        popup.page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
}

void TWebEngineBrowser::CancelDownload(int id) {
    FDownloads->cancel(id);
}

void TWebEngineBrowser::AnswerPermission(int requestId, bool grant) {
    const TPermissionRequest request = FPermissions.take(requestId);
    if (request.page)
        request.page->setFeaturePermission(request.origin, request.feature,
                                           grant ? QWebEnginePage::PermissionGrantedByUser
                                                 : QWebEnginePage::PermissionDeniedByUser);
}

void TWebEngineBrowser::AnswerClientCertificate(int requestId, int index) {
    const auto it = std::find_if(FCertificateRequests.begin(), FCertificateRequests.end(),
                                 [requestId](const auto &request) { return request.first == requestId; });
    if (it == FCertificateRequests.end())
        return;
    QWebEngineClientCertificateSelection selection = it->second;
    FCertificateRequests.erase(it);
    const QList<QSslCertificate> offered = selection.certificates();
    if (index >= 0 && index < offered.size())
        selection.select(offered.at(index));
    else
        selection.selectNone();
}
