#pragma once

#include "capture/tbrowserengine.h"
#include "chromium/chromiumrecording.h"
#include "chromium/devtoolspipe.h"
#include "chromium/devtoolssession.h"
#include "chromium/tchromiumcapture.h"

#include <QJsonObject>
#include <QUrl>

#include <functional>

class TChromiumScreencast;

// The engine over the system's Chromium: one page (a target in a window of
// its own, so that it paints though it is not in front) of the run's
// Chromium, driven over the DevTools protocol. The page is laid out at the
// host widget's size, also as the host is resized; while the host is on a
// screen someone can see, the page's screencast is drawn over it (nobody can
// click in it). A page whose renderer crashed, or a Chromium that ended,
// fails what was in flight; the next load gets a fresh page (and Chromium is
// started again).
//
// Every load gets a page of its own: what a page goes on doing (a dialog
// loop, navigating itself, a script that never yields) and what it still
// answers stay with it. A page that does not answer for a while has its
// script stopped, as a browser's "page unresponsive" question would, and is
// captured as it shows. Where Chromium runs as another account, the local
// files a load names, and what they load from their own folder, are read by
// the program and handed to Chromium; the program's own pages (qrc) are
// handed over alike.
class TChromiumBrowser : public TBrowserEngine, private TChromiumCapture::TPage {
    Q_OBJECT
public:
    explicit TChromiumBrowser(TDevToolsPipe *pipe, QObject *parent = nullptr);
    ~TChromiumBrowser() override;

    bool CreateBrowser(QWidget *host) override;
    // Made once CreateBrowser has tried its first page; each load makes a page when it has none.
    bool Initialized() const override { return FBrowserId != 0 && !FOpening; }
    int BrowserId() const override { return FBrowserId; }
    void CloseAllBrowsers() override;
    void LoadURL(const QString &address) override;
    void ExecuteJavaScript(const QString &script) override;
    void SetPdfPrintOptions(bool landscape, bool printBackground) override;
    void PrintToPDF(const QString &path) override;
    void AbandonPrint() override;
    void RenewPage() override;
    void SetUnattended(bool unattended) override { FUnattended = unattended; }
    void CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) override;
    void MeasurePage(TSizeCallback done) override;
    void GetSource(TSourceCallback callback) override;
    void SaveArchive(const QString &path) override;
    void Evaluate(const QString &expression, TValueCallback done) override;
    QString SetCaptureOptions(const TCaptureOptions &options) override;
    int RequestsInFlight() const override;
    QString SetRecorder(TExchangeRecorder *recorder) override;

private:
    // What the capture asks of the page.
    bool hasPage() const override { return FPage != nullptr; }
    QString title() const override { return FTitle; }

    // Makes the page (a new target with its session), then runs then, with
    // the reason when it could not be made.
    void openPage(std::function<void(const QString &error)> then);
    // Makes a fresh page for the open of that serial.
    void makePage(int serial);
    void pageOpened(const QString &error);
    // Makes a page with its session, its events on and its files asked for;
    // done gets it, or why not.
    void prepare(std::function<void(TDevToolsSession *page, const QString &error)> done);
    void adopt(TDevToolsSession *page);
    // The page's target, which is also its main frame's id; empty without one.
    QString pageTarget() const;
    // A page made ahead for the next load, so that a fresh page costs it nothing.
    void makeSpare();
    void dropSpare();
    // Pages made under what changed since are made again: the spare and the
    // page not yet given a load.
    void remakePages();
    // Something moved, asked or ran on the page after its load: the next
    // load gets a fresh page (made ahead now).
    void taint();
    // What a load keeps of its page's answers, forgotten as it begins (again).
    void beginAttempt();
    // Whether the last entry's document took this load's page (a navigation
    // of its own, a dialog), in which case the load begins again on a fresh one.
    bool handOnTaken();
    // Whether a navigation other than ours began during this load.
    bool othersStarted(const QString &ours) const;
    void loadOnFreshPage();
    // The page goes: what was asked of it is answered with why.
    void closePage(const QString &why = QStringLiteral("the page was replaced"));
    // The browser's own events (a download), and the page's.
    void onBrowserEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void onPageEvent(const QString &method, const QJsonObject &params);
    // The page closed, crashed or detached of itself.
    void onPageClosed(const QString &why);
    void onEnded(const QString &reason);
    // A document's answer, held before Chromium takes it: a served PDF is
    // told of (PageIsFile) and, when the run takes it, fetched as the page.
    void responsePaused(const QJsonObject &params);
    // Sends a command to the page's session; a page renewed meanwhile drops the reply.
    void command(const QString &method, const QJsonObject &params, TReply reply = {},
                 int deadlineMs = TDevToolsPipe::kDeadlineMs) override;
    // Runs expression in the page; a page that keeps it waiting has its script stopped.
    void evaluate(const QString &expression,
                  std::function<void(const QJsonValue &value, const QString &error)> reply) override;
    // Runs then once the page answers and is not on its way to another document.
    void whenSettled(std::function<void()> then) override;
    // A request of the page paused before it is sent: a local file or one of
    // the program's own pages, handed over.
    void requestPaused(const QJsonObject &params);
    void handOver(const QString &requestId, const QByteArray &body, const QString &mimeType);
    // A server asks for a login: the entry's own is answered with the options' user.
    void authRequired(const QJsonObject &params);
    // Offers the load's document, a file, to the run (PageIsFile); one it does
    // not take fails the load. True when it takes it.
    bool takenAsDocument(const QString &requestId, const QString &mimeType, const QString &name);
    static QString notAPage(const QString &what);
    // The served file the run takes as the page, written where the handlers find it.
    void deliverServed(const QByteArray &bytes);
    void finishLoad();
    // A request of the page's load sent, or answered: the load's progress.
    void countRequest(bool done);
    void failLoad(const QString &error, int httpStatus);

    TDevToolsPipe *FPipe;
    TChromiumScreencast *FScreencast;
    TChromiumCapture *FCapture;
    // The page the loads go to, and the one made ahead for the next load: the engine's own.
    TDevToolsSession *FPage = nullptr;
    TDevToolsSession *FSpare = nullptr;
    int FBrowserId = 0;
    // Counts pages: a reply for a page renewed since is dropped.
    int FPageSerial = 0;
    // Counts loads: a page made for one that was superseded meanwhile serves the last.
    int FLoadSerial = 0;
    int FDownloads = 0;
    bool FOpening = false;
    // The page has been given a load: the next one gets a fresh page.
    bool FPageUsed = false;
    bool FSparing = false;
    // Counts the spares given up: one made since is closed as it comes.
    int FSpareGeneration = 0;
    // The local file the load names, and its folder, whose files are handed over.
    QString FFileEntry;
    // The address the load asked Chromium for.
    QString FRequested;
    QString FFileFolder;
    // The main frame is on its way to another document since its load ended.
    bool FNavigating = false;
    // The page's last load ended well and nothing moved on it since: the next load may have it.
    bool FClean = false;
    // The loader of the main frame's document as it last committed.
    QString FCommittedLoader;
    // The main frame's document as it last committed.
    QUrl FCommittedUrl;
    // This load went on from the last entry's document, whose timers and
    // dialogs still run until the new document commits.
    bool FHandedOn = false;
    // The main frame's navigations begun meanwhile, by their loaders.
    QStringList FStartedLoaders;
    // Gives the load a page made afresh.
    std::function<void()> FReopen;
    std::function<void()> FSettled;
    // The page's script was stopped during this load.
    bool FScriptStopped = false;
    std::function<void(const QString &error)> FOpened;
    bool FLoading = false;
    QString FFrameId;
    QString FLoaderId;
    // The network request of the main frame's document.
    QString FDocumentRequest;
    QString FLoadError;
    int FHttpStatus = 0;
    int FRequests = 0;
    int FRequestsDone = 0;
    // The load's progress last told, in percent.
    int FProgress = 0;
    bool FServed = false;
    TCaptureOptions FOptions;
    // What the pages send and receive, while a run is archived.
    TChromiumRecording FRecording;
    // The page's requests under way.
    int FInFlight = 0;
    bool FUnattended = false;
    QString FTitle;
};
