#pragma once

#include "capture/tbrowserengine.h"

#include <QJsonObject>
#include <QPointer>
#include <QSize>

#include <functional>

class TDevToolsPipe;
class TScreencastView;

// The engine over the system's Chromium: one page (a target in a window of
// its own, so that it paints though it is not in front) of the run's
// Chromium, driven over the DevTools protocol. The page is laid out at the
// host widget's size, also as the host is resized; while the host is on a
// screen someone can see, the page's screencast is drawn over it (nobody can
// click in it). A page whose renderer crashed, or a Chromium that ended,
// fails what was in flight; the next load gets a fresh page (and Chromium is
// started again).
class TChromiumBrowser : public TBrowserEngine {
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
    void ExecuteDevToolsMethod(const QString &method, const QVariantMap &params) override;
    void GetSource(TSourceCallback callback) override;
    void SaveArchive(const QString &path) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the page (a new target with its session), then runs then, with
    // the reason when it could not be made.
    void openPage(std::function<void(const QString &error)> then);
    void pageOpened(const QString &error);
    void closePage();
    void onEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void onEnded(const QString &reason);
    // A document's answer, held before Chromium takes it: a served PDF is
    // told of (PageIsFile) and, when the run takes it, fetched as the page.
    void responsePaused(const QJsonObject &params);
    // Sends a command to the page's session; a page renewed meanwhile drops the reply.
    void command(const QString &method, const QJsonObject &params,
                 std::function<void(const QJsonObject &result, const QString &error)> reply = {});
    void evaluate(const QString &expression,
                  std::function<void(const QJsonValue &value, const QString &error)> reply);
    void finishLoad();
    // A request of the page's load sent, or answered: the load's progress.
    void countRequest(bool done);
    void failLoad(const QString &error, int httpStatus);
    void readStream(const QString &handle, const QString &path, QByteArray pdf, int serial);
    void answerDevTools(bool success, const QVariantMap &result);
    void captureWhenAtEnd(const QJsonObject &params, int tries);
    // The page's layout size: the host's.
    void applySize();
    // Starts the screencast where the host can be seen, stops it where not.
    void updateScreencast();
    bool hostSeen() const;
    void screencastFrame(const QJsonObject &params);

    TDevToolsPipe *FPipe;
    QSize FSize{1280, 800};
    QPointer<QWidget> FHost;
    QPointer<TScreencastView> FView;
    // The screencast of the page's session runs, and at which size.
    bool FCasting = false;
    QString FTarget;
    QString FSession;
    int FBrowserId = 0;
    // Counts pages: a reply for a page renewed since is dropped.
    int FPageSerial = 0;
    int FPrintSerial = 0;
    int FDownloads = 0;
    bool FOpening = false;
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
    bool FLandscape = false;
    bool FPrintBackground = true;
    bool FUnattended = false;
    QString FTitle;
};
