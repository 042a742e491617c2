#include "capture/twebenginebrowser.h"

#include "app/partfile.h"
#include "capture/pagelayout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

// The page with its JavaScript dialogs. Qt WebEngine asks for an answer
// synchronously, so an interactive dialog runs its own modal loop, as Qt's
// own dialogs do; a close that arrives meanwhile dismisses the dialog and
// waits until that loop has returned before it tears the page down.
class TWebEnginePage : public QWebEnginePage {
public:
    TWebEnginePage(QWebEngineProfile *profile, QObject *parent, std::function<bool()> unattended,
                   std::function<void(const QString &)> answered, std::function<void()> dialogEnded)
        : QWebEnginePage(profile, parent), FUnattended(std::move(unattended)), FAnswered(std::move(answered)),
          FDialogEnded(std::move(dialogEnded)) {}

    bool dialogOpen() const { return FDialogDepth > 0; }
    void dismissDialogs() {
        for (const QPointer<QDialog> &dialog : std::as_const(FDialogs)) {
            if (dialog)
                dialog->reject();
        }
    }

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override {
        if (answered(u"alert"_s, msg, u"OK"_s))
            return;
        QMessageBox box(QMessageBox::Information, title(u"Alert"_s, origin), msg, QMessageBox::Ok,
                        QWebEngineView::forPage(this));
        run(&box);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override {
        // Qt WebEngine asks the leave-page question through this function too.
        const bool leaving = msg == QCoreApplication::translate(
                                        "QWebEnginePage", "Are you sure you want to leave this page? Changes "
                                                          "that you made may not be saved.");
        if (answered(leaving ? u"leave-page question"_s : u"confirm"_s, msg,
                     leaving ? u"leave"_s : u"Cancel"_s))
            return leaving;
        QMessageBox box(QMessageBox::Question, title(u"Confirm"_s, origin), msg,
                        QMessageBox::Ok | QMessageBox::Cancel, QWebEngineView::forPage(this));
        return run(&box) == QMessageBox::Ok;
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override {
        if (answered(u"prompt"_s, msg, u"Cancel"_s))
            return false;
        QInputDialog dialog(QWebEngineView::forPage(this));
        dialog.setWindowTitle(title(u"Prompt"_s, origin));
        dialog.setLabelText(msg);
        dialog.setTextValue(defaultValue);
        const bool ok = run(&dialog) == QDialog::Accepted;
        if (ok)
            *result = dialog.textValue();
        return ok;
    }

private:
    static QString title(const QString &kind, const QUrl &origin) {
        return u"JavaScript %1 - %2"_s.arg(kind, origin.toDisplayString());
    }
    bool answered(const QString &kind, const QString &msg, const QString &answer) {
        if (!FUnattended())
            return false;
        FAnswered(u"the page's %1 \"%2\" was answered with %3"_s.arg(kind, msg, answer));
        return true;
    }
    int run(QDialog *dialog) {
        ++FDialogDepth;
        FDialogs.append(dialog);
        const int result = dialog->exec();
        FDialogs.removeAll(dialog);
        --FDialogDepth;
        if (FDialogDepth == 0)
            FDialogEnded();
        return result;
    }

    std::function<bool()> FUnattended;
    std::function<void(const QString &)> FAnswered;
    std::function<void()> FDialogEnded;
    QList<QPointer<QDialog>> FDialogs;
    int FDialogDepth = 0;
};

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
        FProfile->setParent(nullptr);
        return;
    }
    // The page must go before its profile.
    delete FView;
}

bool TWebEngineBrowser::CreateBrowser(QWidget *host) {
    if (FView)
        return true;
    if (!host)
        return false;
    FHost = host;
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Whichever goes first, the host or the view, the browser is gone.
    connect(host, &QObject::destroyed, this, &TWebEngineBrowser::browserDestroyed);
    attachView();
    FBrowserId = ++FLastBrowserId;
    const int id = FBrowserId;
    QMetaObject::invokeMethod(
        this, [this, id] { Q_EMIT AfterCreated(id); }, Qt::QueuedConnection);
    return true;
}

void TWebEngineBrowser::attachView() {
    FView = new QWebEngineView(FHost);
    FPage = new TWebEnginePage(
        FProfile, FView, [this] { return FUnattended; },
        [this](const QString &text) { Q_EMIT JavaScriptDialogAnswered(text); }, [this] { dialogEnded(); });
    FView->setPage(FPage);
    FHost->layout()->addWidget(FView);

    connect(FPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        Q_EMIT LoadingStateChange(info.status() == QWebEngineLoadingInfo::LoadStartedStatus);
    });
    connect(FPage, &QWebEnginePage::loadProgress, this,
            [this](int percent) { Q_EMIT LoadingProgressChange(percent / 100.0); });
    connect(FPage, &QWebEnginePage::titleChanged, this, &TBrowserEngine::TitleChange);
    connect(FPage, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &url) { Q_EMIT AddressChange(url.toString()); });
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    Q_EMIT RenderProcessGone(terminationText(status, exitCode));
            });
    connect(FView, &QObject::destroyed, this, &TWebEngineBrowser::browserDestroyed);
}

void TWebEngineBrowser::setAside() {
    if (!FView)
        return;
    FPage->disconnect(this);
    FView->disconnect(this);
    FView->hide();
    FView->setParent(nullptr);
    FAbandoned.append(FView);
    FView = nullptr;
    FPage = nullptr;
    FPrintPending = false;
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
                    self->printFinished(path, pdf);
            },
            layout);
    });
    timer->start();
}

void TWebEngineBrowser::printFinished(const QString &path, const QByteArray &pdf) {
    FPrintPending = false;
    // The bytes are written here rather than by the engine, so that a full
    // disk or a short write is seen and named.
    const QString error =
        pdf.isEmpty() ? u"the browser engine produced no PDF"_s : WriteFileInPlace(path, pdf);
    Q_EMIT PdfPrintFinished(error.isEmpty(), error);
    if (FCloseWaiting && !(FPage && FPage->dialogOpen()))
        closeNow();
}

void TWebEngineBrowser::AbandonPrint() {
    if (!FPrintPending || !FView)
        return;
    setAside();
    attachView();
}

void TWebEngineBrowser::SetUnattended(bool unattended) {
    FUnattended = unattended;
}

void TWebEngineBrowser::ExecuteDevToolsMethod(const QString &method) {
    QVariantMap result;
    bool success = false;
    if (method != u"Page.captureScreenshot"_s) {
        result = {{u"code"_s, -32601}, {u"message"_s, u"'%1' wasn't found"_s.arg(method)}};
    } else if (!FView || !FView->isVisible()) {
        result = {{u"code"_s, -32000},
                  {u"message"_s, u"Unable to capture screenshot: the page is not shown"_s}};
    } else {
        // The view paints into its own buffer, on a display or not.
        const QImage picture = FView->grab().toImage();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.isNull() && !picture.size().isEmpty() && picture.save(&buffer, "PNG")) {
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
