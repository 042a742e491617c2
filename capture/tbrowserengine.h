#pragma once

#include "capture/captureoptions.h"
#include "capture/exchangerecorder.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QMenu;
class QWidget;

// What the owner of a browser answers when the engine asks to close it:
// Close lets the engine close it at once; Delay makes the engine wait until
// the browser's host widget has been destroyed.
enum class TCloseBrowserAction { Close, Delay };

// What a page asks to capture; a request may ask for several.
enum TMediaPermission : int {
    MediaDeviceAudio = 1,
    MediaDeviceVideo = 2,
    MediaDesktopAudio = 4,
    MediaDesktopVideo = 8,
};

enum class TDownloadState { InProgress, Completed, Cancelled, Failed };

// What a run makes of an address that serves a file rather than a page.
enum class TServedFile { Download, Take, Refuse };

// Where a download stands. path: where the file ends up; total: -1 while the
// size is unknown; error: why it failed.
struct TDownloadUpdate {
    int id = 0;
    TDownloadState state = TDownloadState::InProgress;
    qint64 received = 0;
    qint64 total = -1;
    QString path;
    QString error;
};

// What a picture of the page shows: the visible area as it stands, or (from
// top) the part clip of the page, in CSS pixels from the page's top left,
// beyond the visible area; taken once the scroll script has reached the
// page's end when asked.
struct TScreenshotRequest {
    bool fromTop = false;
    QRect clip;
    bool afterScrollToEnd = false;
};

// The browser engine as the rest of the program sees it: one main browser
// shown in a host widget, the operations the program needs and the events it
// reacts to. Events arrive on the thread that runs the event loop; several of
// them are queued, so handlers must not assume they run inside the call that
// caused them.
class TBrowserEngine : public QObject {
    Q_OBJECT
public:
    // Each call's answer comes to its own callback, after the call has
    // returned: a PNG, the page's size, or its source; error says why not.
    // A picture that failed without a reason has ok false and error empty.
    using TScreenshotCallback = std::function<void(bool ok, const QByteArray &png, const QString &error)>;
    using TSizeCallback = std::function<void(const QSize &contentSize, const QString &error)>;
    using TSourceCallback = std::function<void(const QString &source, const QString &error)>;
    using TValueCallback = std::function<void(const QVariant &value, const QString &error)>;

    explicit TBrowserEngine(QObject *parent = nullptr) : QObject(parent) {}

    // What LoadURL makes of an address: a full address, a host name or a file
    // path (from the working folder); an empty URL for one that names nothing.
    static QUrl UrlOf(const QString &address) {
        const QUrl url = QUrl::fromUserInput(address, QDir::currentPath());
        return url.isValid() ? url : QUrl();
    }

    // Creates the main browser inside the host widget; false when the engine
    // is not ready yet (the caller retries). AfterCreated follows.
    virtual bool CreateBrowser(QWidget *host) = 0;
    virtual bool Initialized() const = 0;
    // The main browser's identifier, 0 when there is none.
    virtual int BrowserId() const = 0;
    // Asks every browser to close: Close, then BeforeClose for each.
    virtual void CloseAllBrowsers() = 0;

    // A web address, a file URL, or a local file path (absolute, or relative
    // to the working folder).
    virtual void LoadURL(const QString &address) = 0;
    // Runs a script in the main frame; no result is read.
    virtual void ExecuteJavaScript(const QString &script) = 0;
    // The options of the next PrintToPDF.
    virtual void SetPdfPrintOptions(bool landscape, bool printBackground) = 0;
    // Prints the whole page to a PDF file, written through the path (an
    // existing file is emptied first); PdfPrintFinished follows. One print at
    // a time: a print asked for while one is outstanding fails.
    virtual void PrintToPDF(const QString &path) = 0;
    // Gives up the outstanding print of a page that never finishes it: that
    // page is set aside for the rest of the process (the engine cannot tear
    // down a page with a print in flight) and a fresh page takes its place.
    // No PdfPrintFinished follows for it.
    virtual void AbandonPrint() = 0;
    // Replaces the page by a fresh one on the same profile, between loads:
    // the page's renderer, and the memory it gathered over many pages, go
    // with the old one. Nothing happens while a print or a dialog is open.
    virtual void RenewPage() {}
    // Where nobody can answer (a command-line run, no display), the page's
    // alert, confirm, prompt and leave-page questions are answered at once:
    // OK, Cancel, Cancel and leave; JavaScriptDialogAnswered tells of each.
    virtual void SetUnattended(bool unattended) = 0;
    // A PNG of the main browser's page, as request says.
    virtual void CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) = 0;
    // The size of the page's content, in CSS pixels.
    virtual void MeasurePage(TSizeCallback done) = 0;
    // The main frame's HTML source, or why it cannot be had (no page).
    virtual void GetSource(TSourceCallback callback) = 0;
    // Runs expression in the main frame and answers its value as JSON
    // carries it, or the error: the message of what it threw.
    virtual void Evaluate(const QString &expression, TValueCallback done) = 0;
    // What the capture options ask of the engine itself: how its pages look
    // (user agent, scale factor, colour scheme, media, background), how it
    // prints, and the logins it gives (headers and the HTTP login for the
    // origin of each load's own address; cookies). Set before the run's
    // loads; the reason it cannot follow one of them, else empty.
    virtual QString SetCaptureOptions(const TCaptureOptions &options) = 0;
    // Hands what every page sends and receives to recorder from the next page
    // on, until it is set to null; why the engine cannot, else empty.
    virtual QString SetRecorder(TExchangeRecorder *recorder) {
        return recorder ? QStringLiteral("this engine cannot record what its pages send and receive")
                        : QString();
    }
    // How many of the page's requests are under way, -1 where the engine cannot tell.
    virtual int RequestsInFlight() const { return -1; }
    // Saves the page with its pictures and styles as one MHTML archive at
    // path; ArchiveSaved follows.
    virtual void SaveArchive(const QString &path) = 0;

    // What makes the main browser a browser beyond the batch. An engine that
    // shows no pages (a test's) has none of it: the defaults do nothing and
    // answer as a page that was never asked anything would.
    //
    // Opens the DevTools of a browser (the main one, or a pop-up window) in
    // the host widget; inspectClicked inspects the element of its last context
    // menu. CloseDevTools closes them again.
    virtual void ShowDevTools(int /*browserId*/, QWidget * /*host*/, bool /*inspectClicked*/) {}
    virtual void CloseDevTools(int /*browserId*/) {}
    virtual bool AudioMuted() const { return false; }
    virtual void SetAudioMuted(bool /*muted*/) {}
    // Gives the main browser the keyboard focus.
    virtual void SetFocus() {}
    // The place a download accepted by DownloadRequested finally goes; until
    // it is set, a finished download waits under its part name.
    virtual void SetDownloadPath(int /*id*/, const QString & /*path*/) {}
    // Stops a download and removes what it wrote.
    virtual void CancelDownload(int /*id*/) {}
    // Whether the pages may open windows of their own. A page's window.open
    // while they may not gives the page null, as a blocked pop-up does.
    virtual void SetPopupsAllowed(bool /*allowed*/) {}
    // Answers a PermissionRequested: everything asked for, or nothing.
    virtual void AnswerPermission(int /*requestId*/, bool /*grant*/) {}
    // Answers a ClientCertificateRequested with the certificate at index, or
    // with none (-1).
    virtual void AnswerClientCertificate(int /*requestId*/, int /*index*/) {}

Q_SIGNALS:
    void AfterCreated(int browserId);
    // Connect directly: the handler answers through action.
    void Close(int browserId, TCloseBrowserAction *action);
    void BeforeClose(int browserId);
    void LoadingStateChange(bool isLoading);
    void LoadingProgressChange(double progress);
    // The main frame's load failed (it still ends with LoadingStateChange):
    // why, and the HTTP status when the server answered with an error.
    void LoadFailed(const QString &error, int httpStatus);
    // The main frame's load ended with an HTTP status (200 for a page that
    // loaded; none for a file or the engine's own pages).
    void ResponseStatus(int httpStatus);
    // Connect directly. Unattended only: the address asked for serves a file
    // the engine does not show (a PDF, an archive), of this type and name.
    // The handler answers: Take has it fetched (ServedFileReady follows, and
    // no LoadingStateChange ends the load); Refuse fails the load with that
    // reason; Download, the default, fails it too and hands the file to
    // DownloadRequested like any download.
    void PageIsFile(const QString &mimeType, const QString &suggestedName, TServedFile *answer);
    // The file PageIsFile took: path holds it until the handlers return; or
    // why it could not be had.
    void ServedFileReady(const QString &path, const QString &error);
    // The page's title as it changes, and once more when a load ends, changed or not.
    void TitleChange(const QString &title);
    void AddressChange(const QString &address);
    // error: what went wrong, empty on success.
    void PdfPrintFinished(bool resultOk, const QString &error);
    // The DevTools of a browser closed themselves (their own close button).
    void DevToolsClosed(int browserId);
    // error: why the archive could not be saved, empty on success.
    void ArchiveSaved(const QString &error);
    // A JavaScript dialog was answered without asking anyone; text says which and how.
    void JavaScriptDialogAnswered(const QString &text);
    // A script that kept the page from answering was stopped, so that the
    // page could be captured as it shows; text says so.
    void PageScriptStopped(const QString &text);
    // The process that renders the page ended abnormally.
    void RenderProcessGone(const QString &reason);

    // The link under the mouse in the main browser, empty when none.
    void StatusMessage(const QString &text);
    // Connect directly: the engine's own menu for a right-click in a browser,
    // shown once the handlers have added their items.
    void ContextMenuRequested(int browserId, QMenu *menu);
    // Connect directly: a page wants to save a file. The handler sets path to
    // accept it (the engine writes "<path>.download" meanwhile) or leaves it
    // empty to refuse it. DownloadUpdated follows an accepted one.
    void DownloadRequested(int id, const QString &suggestedName, QString *path);
    void DownloadUpdated(const TDownloadUpdate &update);
    // A page asks for camera, microphone or screen (TMediaPermission bits,
    // 0 for a kind nobody knows); AnswerPermission answers it, unless the page
    // goes first: PermissionRequestCanceled.
    void PermissionRequested(int requestId, const QUrl &origin, int permissions);
    void PermissionRequestCanceled(int requestId);
    // A site asks for a client certificate; AnswerClientCertificate answers it.
    void ClientCertificateRequested(int requestId, const QString &host,
                                    const QList<QSslCertificate> &certificates);
    // Connect directly: a page opens a window, the browser browserId. The
    // handler sets host to a new top-level widget for it, or leaves it null to
    // refuse; destroying the host closes the pop-up.
    void PopupRequested(int browserId, QWidget **host);
    // The pop-up's title, or its address while its page has none.
    void PopupTitleChange(QWidget *host, const QString &title);
    // The page asks for its window's place and size (window.open's features,
    // or a script's resizeTo): the geometry of the page on the screen.
    void PopupGeometryRequested(QWidget *host, const QRect &geometry);
    // A pop-up's page has finished loading.
    void PopupLoaded(QWidget *host);
};
