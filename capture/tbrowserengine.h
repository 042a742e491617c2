#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// What the owner of a browser answers when the engine asks to close it:
// Close lets the engine close it at once; Delay makes the engine wait until
// the browser's host widget has been destroyed.
enum class TCloseBrowserAction { Close, Delay };

// The browser engine as the rest of the program sees it: one main browser
// shown in a host widget, the operations the program needs and the events it
// reacts to. Events arrive on the thread that runs the event loop; several of
// them are queued, so handlers must not assume they run inside the call that
// caused them.
class TBrowserEngine : public QObject {
    Q_OBJECT
public:
    using TSourceCallback = std::function<void(const QString &source)>;

    explicit TBrowserEngine(QObject *parent = nullptr) : QObject(parent) {}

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
    // Where nobody can answer (a command-line run, no display), the page's
    // alert, confirm, prompt and leave-page questions are answered at once:
    // OK, Cancel, Cancel and leave; JavaScriptDialogAnswered tells of each.
    virtual void SetUnattended(bool unattended) = 0;
    // "Page.captureScreenshot": a PNG of the visible area, answered by
    // DevToolsMethodResult with "data" (base64) or "code" and "message".
    virtual void ExecuteDevToolsMethod(const QString &method) = 0;
    // Asks the main frame for its HTML source; the callback gets it later.
    virtual void GetSource(TSourceCallback callback) = 0;

Q_SIGNALS:
    void AfterCreated(int browserId);
    // Connect directly: the handler answers through action.
    void Close(int browserId, TCloseBrowserAction *action);
    void BeforeClose(int browserId);
    void LoadingStateChange(bool isLoading);
    void LoadingProgressChange(double progress);
    void TitleChange(const QString &title);
    void AddressChange(const QString &address);
    // error: what went wrong, empty on success.
    void PdfPrintFinished(bool resultOk, const QString &error);
    void DevToolsMethodResult(bool success, const QVariantMap &result);
    // A JavaScript dialog was answered without asking anyone; text says which and how.
    void JavaScriptDialogAnswered(const QString &text);
    // The process that renders the page ended abnormally.
    void RenderProcessGone(const QString &reason);
};
