#pragma once

#include "capture/pendinganswers.h"
#include "capture/tbrowserengine.h"

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QPointer>

class QImage;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class TWebEngineArchive;
class TWebEngineCookies;
class TWebEngineDevTools;
class TWebEngineDownloads;
class TWebEngineServedFile;
class TWebEngineGrabber;
class TWebEnginePopups;
class TWebEngineHeaders;
class TWebEnginePrint;
class TWebEngineRequests;
class TWebEnginePage;

// The engine over Qt WebEngine. The view lives inside the host widget given to
// CreateBrowser, so destroying the host destroys the browser; that is how a
// delayed close completes.
//
// Qt WebEngine stops the process when a page is torn down while a print to
// PDF is in flight. A close therefore waits for an outstanding print, and a
// page that never finishes its print is set aside, alive, until the process
// ends; HasAbandonedPages() tells the program to end without tearing it down.
class TWebEngineBrowser : public TBrowserEngine {
    Q_OBJECT
public:
    // The profile, named profileName, keeps its cache, cookies and storage in
    // cacheFolder; without a folder or a name it keeps nothing on disk.
    explicit TWebEngineBrowser(const QString &cacheFolder, const QString &profileName = QString(),
                               QObject *parent = nullptr);
    // One more browser on the sibling's profile (its logins and cookies),
    // for pages loaded side by side; it must go before the sibling.
    explicit TWebEngineBrowser(TWebEngineBrowser *sibling, QObject *parent = nullptr);
    ~TWebEngineBrowser() override;

    bool CreateBrowser(QWidget *host) override;
    bool Initialized() const override;
    int BrowserId() const override;
    void CloseAllBrowsers() override;
    void LoadURL(const QString &address) override;
    void ExecuteJavaScript(const QString &script) override;
    void SetPdfPrintOptions(bool landscape, bool printBackground) override;
    void PrintToPDF(const QString &path) override;
    void AbandonPrint() override;
    void RenewPage() override;
    void SetUnattended(bool unattended) override;
    void CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) override;
    void Evaluate(const QString &expression, TValueCallback done) override;
    QString SetCaptureOptions(const TCaptureOptions &options) override;
    QString SetRecorder(TExchangeRecorder *recorder) override;
    void MeasurePage(TSizeCallback done) override;
    void GetSource(TSourceCallback callback) override;
    void SaveArchive(const QString &path) override;
    void ShowDevTools(int browserId, QWidget *host, bool inspectClicked) override;
    void CloseDevTools(int browserId) override;
    bool AudioMuted() const override;
    void SetAudioMuted(bool muted) override;
    void SetFocus() override;
    void SetDownloadPath(int id, const QString &path) override;
    void CancelDownload(int id) override;
    void SetPopupsAllowed(bool allowed) override;
    void AnswerPermission(int requestId, bool grant) override;
    void AnswerClientCertificate(int requestId, int index) override;

    bool HasAbandonedPages() const { return !FAbandoned.isEmpty(); }
    // The cookies of the profile as they stand now: the logins made in it,
    // for another engine to be handed.
    QList<QNetworkCookie> Logins() const;

    // How long a close waits for an outstanding print before it sets the page aside.
    static constexpr int kCloseGraceMs = 5000;

private:
    void init();
    void attachView();
    void coverUntilFirstLoad();
    void uncoverOnLoad();
    // Ends the load as loaded, with the page as it is shown now.
    void endLoadAsShown();
    TWebEnginePage *newPage(QWebEngineView *view);
    void wirePage(TWebEnginePage *page, QWebEngineView *view, int browserId);
    QWebEnginePage *createPopup();
    QWebEnginePage *pageOf(int browserId) const;
    QWebEngineView *detachView();
    void setAside();
    void closeNow();
    void browserDestroyed();
    void downloadRequested(QWebEngineDownloadRequest *request);
    void dialogEnded();

    QWebEngineProfile *FProfile = nullptr;
    // The profile's cookies, kept by the browser that made the profile.
    TWebEngineCookies *FCookies = nullptr;
    QPointer<QWidget> FHost;
    QPointer<QWebEngineView> FView;
    // The host's colour over the view until the first page starts loading.
    QPointer<QWidget> FCover;
    TWebEnginePage *FPage = nullptr;
    TWebEngineDownloads *FDownloads = nullptr;
    TWebEngineServedFile *FServedFile = nullptr;
    TWebEngineRequests *FRequests = nullptr;
    TWebEngineGrabber *FGrabber = nullptr;
    // The sources and values asked of the page and not yet answered.
    TPendingAnswers FPageCalls;
    TWebEngineArchive *FArchive = nullptr;
    TWebEnginePopups *FPopups = nullptr;
    TWebEngineDevTools *FDevTools = nullptr;
    TWebEnginePrint *FPrint = nullptr;
    TWebEngineHeaders *FHeaders = nullptr;
    TCaptureOptions FOptions;
    // Views whose page could not be torn down; never deleted.
    QList<QWebEngineView *> FAbandoned;
    QTimer *FCloseGrace = nullptr;
    int FBrowserId = 0;
    int FLastBrowserId = 0;
    // A load was asked for and has not reported its start yet; it has
    // started and not ended.
    bool FLoadAsked = false;
    bool FLoadOfEntry = false;
    // The server of the load asked for a login, which was not given.
    bool FLoginAsked = false;
    // The page asked to close its window (window.close()) during this load.
    bool FClosedItself = false;
    bool FClosing = false;
    bool FCloseWaiting = false;
    bool FUnattended = false;
    bool FPopupsAllowed = true;
    bool FOwnsProfile = true;
};
