#pragma once

#include "capture/tbrowserengine.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWebEngineClientCertificateSelection>
#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QImage;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineDownloadRequest;
class TWebEngineDownloads;
class TWebEngineServedFile;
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
    void ExecuteDevToolsMethod(const QString &method, const QVariantMap &params) override;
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

    // How long a close waits for an outstanding print before it sets the page aside.
    static constexpr int kCloseGraceMs = 5000;
    // A screenshot asks this often whether the page has painted, at most for
    // kNewFrameLimitMs; it is taken this long after the page's first paint
    // with content, or its first paint of any kind. A view grown beyond its
    // viewport is grabbed until it holds still, at most for kSettleLimitMs.
    static constexpr int kGrabIntervalMs = 40;
    static constexpr int kNewFrameLimitMs = 1000;
    static constexpr int kShownAfterContentfulPaintMs = 150;
    static constexpr int kShownAfterPaintMs = 700;
    static constexpr int kSettleLimitMs = 5000;
    // A picture asked for after the scroll script waits this long at most
    // for the page to reach its end.
    static constexpr int kScrollEndLimitMs = 30000;
    // The engine paints a view of some eight million pixels at most.
    static constexpr int kMostPaintedPixels = 4'000'000;

private:
    struct TPopup {
        int id = 0;
        QPointer<QWidget> host;
        QWebEngineView *view = nullptr;
        TWebEnginePage *page = nullptr;
    };
    struct TPermissionRequest {
        QPointer<QWebEnginePage> page;
        QUrl origin;
        QWebEnginePage::Feature feature = QWebEnginePage::Notifications;
    };

    void init();
    void attachView();
    void coverUntilFirstLoad();
    TWebEnginePage *newPage(QWebEngineView *view);
    void wirePage(TWebEnginePage *page, QWebEngineView *view, int browserId);
    QWebEnginePage *createPopup();
    void closePopups();
    void answerPendingRequests();
    QWebEnginePage *pageOf(int browserId) const;
    QWebEngineView *detachView();
    void answerDevTools(bool success, const QVariantMap &result);
    void answerScreenshot(const QImage &picture);
    void whenPainted(std::function<void()> ready);
    void whenScrolledToEnd(std::function<void()> ready);
    // Runs the script in the page every kGrabIntervalMs until answered takes
    // its answer (returns true); a page renewed or set aside meanwhile ends it.
    void askUntil(const QString &script, std::function<bool(const QVariant &)> answered);
    void grabBeyondViewport(const QSize &size);
    void grabPart(const std::shared_ptr<QImage> &whole, int top, const QSize &before);
    // Grabs the view until accept takes a grab or limitMs have passed, then
    // hands done the last grab.
    void pollGrabs(int limitMs, std::function<bool(const QImage &)> accept,
                   std::function<void(const QImage &)> done);
    void setAside();
    void closeNow();
    void browserDestroyed();
    void printFinished(const QString &path, const QByteArray &pdf, int serial);
    void downloadRequested(QWebEngineDownloadRequest *request);
    void archiveChanged();
    void dialogEnded();

    QWebEngineProfile *FProfile = nullptr;
    QPointer<QWidget> FHost;
    QPointer<QWebEngineView> FView;
    TWebEnginePage *FPage = nullptr;
    TWebEngineDownloads *FDownloads = nullptr;
    TWebEngineServedFile *FServedFile = nullptr;
    // The archive being saved, once its download was asked for.
    QString FArchivePath;
    QPointer<QWebEngineDownloadRequest> FArchive;
    QList<TPopup> FPopups;
    QHash<int, QPointer<QWebEngineView>> FDevTools;
    QHash<int, TPermissionRequest> FPermissions;
    std::vector<std::pair<int, QWebEngineClientCertificateSelection>> FCertificateRequests;
    int FLastRequestId = 0;
    // Views whose page could not be torn down; never deleted.
    QList<QWebEngineView *> FAbandoned;
    QTimer *FCloseGrace = nullptr;
    int FBrowserId = 0;
    int FLastBrowserId = 0;
    int FPrintSerial = 0;
    bool FPrintPending = false;
    // A load was asked for and has not reported its start yet; it has
    // started and not ended.
    bool FLoadAsked = false;
    bool FLoadOfEntry = false;
    bool FClosing = false;
    bool FCloseWaiting = false;
    bool FLandscape = false;
    bool FPrintBackground = true;
    bool FUnattended = false;
    bool FPopupsAllowed = true;
    bool FOwnsProfile = true;
};
