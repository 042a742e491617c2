#include "capture/twebenginebrowser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Chromium creates its PDF files readable by the owner only; a saved page is
// a document like any other and gets the permissions the user's umask gives.
void applyUmask(const QString &path) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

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

} // namespace

TWebEngineBrowser::TWebEngineBrowser(const QString &cacheFolder, QObject *parent) : TBrowserEngine(parent) {
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    if (!cacheFolder.isEmpty())
        profile->setCachePath(cacheFolder);
}

TWebEngineBrowser::~TWebEngineBrowser() {
    // The page must go before the profile that Qt WebEngine tears down at exit.
    delete FView;
}

bool TWebEngineBrowser::CreateBrowser(QWidget *host) {
    if (FView)
        return true;
    if (!host)
        return false;
    FView = new QWebEngineView(host);
    FPage = new QWebEnginePage(QWebEngineProfile::defaultProfile(), FView);
    FView->setPage(FPage);
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(FView);
    FBrowserId = ++FLastBrowserId;

    connect(FPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        Q_EMIT LoadingStateChange(info.status() == QWebEngineLoadingInfo::LoadStartedStatus);
    });
    connect(FPage, &QWebEnginePage::loadProgress, this,
            [this](int percent) { Q_EMIT LoadingProgressChange(percent / 100.0); });
    connect(FPage, &QWebEnginePage::titleChanged, this, &TBrowserEngine::TitleChange);
    connect(FPage, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &url) { Q_EMIT AddressChange(url.toString()); });
    connect(FPage, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString &path, bool ok) {
        if (ok)
            applyUmask(path);
        Q_EMIT PdfPrintFinished(ok);
    });
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    Q_EMIT RenderProcessGone(terminationText(status, exitCode));
            });
    connect(FView, &QObject::destroyed, this, &TWebEngineBrowser::browserDestroyed);

    const int id = FBrowserId;
    QMetaObject::invokeMethod(
        this, [this, id] { Q_EMIT AfterCreated(id); }, Qt::QueuedConnection);
    return true;
}

bool TWebEngineBrowser::Initialized() const {
    return FView != nullptr;
}

int TWebEngineBrowser::BrowserId() const {
    return FBrowserId;
}

void TWebEngineBrowser::CloseAllBrowsers() {
    if (!FView || FClosing)
        return;
    FClosing = true;
    TCloseBrowserAction action = TCloseBrowserAction::Close;
    Q_EMIT Close(FBrowserId, &action);
    // With Delay the owner destroys the host, and with it the view, later.
    if (action == TCloseBrowserAction::Close)
        FView->deleteLater();
}

void TWebEngineBrowser::browserDestroyed() {
    const int id = FBrowserId;
    FPage = nullptr;
    FBrowserId = 0;
    FClosing = false;
    // Queued: the view is still being torn down while this runs.
    QMetaObject::invokeMethod(
        this, [this, id] { Q_EMIT BeforeClose(id); }, Qt::QueuedConnection);
}

void TWebEngineBrowser::LoadURL(const QString &address) {
    if (!FPage)
        return;
    QUrl url = QUrl::fromUserInput(address, QDir::currentPath());
    // An entry that names nothing loadable still gives a finished load, so a
    // run never waits for a load that was never started.
    if (!url.isValid() || url.isEmpty())
        url = QUrl(u"about:blank"_s);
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
    if (!FPage) {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT PdfPrintFinished(false); }, Qt::QueuedConnection);
        return;
    }
    FPage->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, FPrintBackground);
    // Qt WebEngine's own defaults: A4 without margins.
    const QPageLayout layout(QPageSize(QPageSize::A4),
                             FLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    // Qt WebEngine hands changed settings to the page from a zero timer of
    // its own. A zero timer started after it fires after it, so the print sees
    // the background choice just made (a queued call would come too early).
    auto *timer = new QTimer(FPage);
    timer->setSingleShot(true);
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, FPage, [page = FPage, timer, path, layout] {
        timer->deleteLater();
        page->printToPdf(path, layout);
    });
    timer->start();
}

void TWebEngineBrowser::ExecuteDevToolsMethod(const QString &method) {
    QVariantMap result;
    bool success = false;
    if (method != u"Page.captureScreenshot"_s) {
        result = {{u"code"_s, -32601}, {u"message"_s, u"'%1' wasn't found"_s.arg(method)}};
    } else if (!FView || !FView->isVisible() || QGuiApplication::platformName() == u"offscreen"_s) {
        // Without a display the page is never painted: say so rather than hand back a blank picture.
        result = {{u"code"_s, -32000},
                  {u"message"_s, u"Unable to capture screenshot: the page is not on a display"_s}};
    } else {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (FView->grab().save(&buffer, "PNG")) {
            result = {{u"data"_s, QString::fromLatin1(png.toBase64())}};
            success = true;
        } else {
            result = {{u"code"_s, -32000}, {u"message"_s, u"Unable to capture screenshot"_s}};
        }
    }
    QMetaObject::invokeMethod(
        this, [this, success, result] { Q_EMIT DevToolsMethodResult(success, result); },
        Qt::QueuedConnection);
}

void TWebEngineBrowser::GetSource(TSourceCallback callback) {
    if (FPage)
        FPage->toHtml([callback = std::move(callback)](const QString &html) { callback(html); });
}
