#include "capture/tbatchsequencer.h"

#include "app/apperror.h"
#include "capture/captureaddress.h"
#include "capture/cupsprinting.h"
#include "capture/pagesaving.h"
#include "capture/pagescripts.h"
#include "capture/screenshot.h"
#include "capture/tbrowserengine.h"
#include "raster/rasteriser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPdfDocument>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSavingFile = u"Saving File..."_s;
const QString kSavingFailed = u"Saving Failed!"_s;

QString processingText(const QString &entry) {
    return u"Processing "_s + entry + u"..."_s;
}

} // namespace

QString FormatCount(qint64 n) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

TBatchSequencer::TBatchSequencer(TBrowserEngine *engine, TBatchHost *host, int tickMs, QObject *parent)
    : QObject(parent), FHost(host), TimerStart(new QTimer(this)), FLoadTimer(new QTimer(this)),
      FCtrl(new QPdfDocument(this)), FRasteriser(new TRasteriser(FCtrl, this)), FTickMs(tickMs) {
    TimerStart->setInterval(tickMs);
    connect(TimerStart, &QTimer::timeout, this, &TBatchSequencer::TimerStartTimer);
    FLoadTimer->setSingleShot(true);
    FLoadTimer->setInterval(kLoadTimeoutMs);
    connect(FLoadTimer, &QTimer::timeout, this, &TBatchSequencer::loadTimedOut);
    connect(FRasteriser, &TRasteriser::finished, this, &TBatchSequencer::rasterised);
    useEngine(engine);
}

void TBatchSequencer::useEngine(TBrowserEngine *engine) {
    if (engine == FEngine)
        return;
    if (FEngine) {
        disconnect(FEngine, nullptr, this, nullptr);
        // What the other engine had under way is never answered here.
        FPrintOutstanding = false;
        FEngineLoading = false;
    }
    FEngine = engine;
    connect(FEngine, &TBrowserEngine::LoadingStateChange, this,
            &TBatchSequencer::Chromium1LoadingStateChange);
    connect(FEngine, &TBrowserEngine::LoadFailed, this, &TBatchSequencer::Chromium1LoadFailed);
    connect(FEngine, &TBrowserEngine::PageIsFile, this, &TBatchSequencer::Chromium1PageIsFile,
            Qt::DirectConnection);
    connect(FEngine, &TBrowserEngine::ServedFileReady, this, &TBatchSequencer::Chromium1ServedFileReady);
    connect(FEngine, &TBrowserEngine::LoadingProgressChange, this,
            &TBatchSequencer::Chromium1LoadingProgressChange);
    connect(FEngine, &TBrowserEngine::TitleChange, this, [this](const QString &title) { PageTitle = title; });
    connect(FEngine, &TBrowserEngine::PdfPrintFinished, this, &TBatchSequencer::Chromium1PdfPrintFinished);
    connect(FEngine, &TBrowserEngine::RenderProcessGone, this, &TBatchSequencer::Chromium1RenderProcessGone);
    connect(FEngine, &TBrowserEngine::DevToolsMethodResult, this,
            &TBatchSequencer::Chromium1DevToolsMethodResult);
    connect(FEngine, &TBrowserEngine::ArchiveSaved, this, &TBatchSequencer::Chromium1ArchiveSaved);
}

void TBatchSequencer::setPanelText(int panel, const QString &text) {
    if (panel == 1)
        FStep = TSaveStep::None;
    Q_EMIT PanelTextChanged(panel, text);
}

void TBatchSequencer::setStep(TSaveStep step, const QString &panel1) {
    setPanelText(1, panel1);
    FStep = step;
}

bool TBatchSequencer::running() const {
    return TimerStart->isActive() || FRasteriser->busy() || FButton != TStartButton::Ready;
}

void TBatchSequencer::setStartButton(TStartButton state) {
    FButton = state;
    Q_EMIT StartButtonChanged(state);
}

void TBatchSequencer::setBusy(bool busy) {
    if (busy == FBusy)
        return;
    FBusy = busy;
    Q_EMIT BusyChanged(busy);
}

void TBatchSequencer::ButtonStartClick() {
    // A Print All run leaves the button as it was; a click on it then stops
    // the run rather than starting the list again over the jobs under way.
    if (FButton != TStartButton::Ready || (PrintAllRun && running())) {
        StopRequested = true;
        setStartButton(TStartButton::Stopping);
        // A long document stops after the page being written.
        FRasteriser->cancel();
        return;
    }
    StopRequested = false;
    setStartButton(TStartButton::Stop);
    PrintAllRun = false;
    try {
        IslemiBaslat();
    } catch (const TAppError &) {
        setStartButton(TStartButton::Ready);
        throw;
    }
}

void TBatchSequencer::Start1Click() {
    if (FButton == TStartButton::Ready)
        ButtonStartClick();
}

void TBatchSequencer::IslemiBaslat() {
    FFilesMissing = false;
    FFailedEntries = 0;
    FSavedEntries = 0;
    // A stopped run's load is nobody's: the first entry is loaded afresh.
    FStep = TSaveStep::None;
    CurrentIndex = 0;
    PageLoaded = false;
    PageSaved = false;
    if (FHost->entryCount() == 0) {
        setStartButton(TStartButton::Ready);
        Q_EMIT StartRefused();
        return;
    }
    const TCaptureSettings settings = FHost->captureSettings();
    if (settings.destination.isEmpty())
        throw TAppError(u"Unable to create directory"_s);
    // A folder that cannot be made is not reported here: the first save fails instead.
    QDir().mkpath(settings.destination);
    setBusy(true);
    Q_EMIT RunStarted();
    // The first entry is loaded at once; the ticks pace what follows.
    TimerStart->start(0);
}

void TBatchSequencer::kick() {
    // A step that has happened (loaded, saved, failed) is taken up at once
    // rather than at the next tick: the delay is counted from the load, and a
    // one-address run does not idle between its steps.
    if (TimerStart->isActive())
        TimerStart->start(0);
}

void TBatchSequencer::entrySaved() {
    PageSaved = true;
    ++FSavedEntries;
    kick();
}

void TBatchSequencer::setLoadTimeout(int loadTimeoutMs) {
    FLoadTimer->setInterval(loadTimeoutMs);
}

void TBatchSequencer::setUnattended(int loadTimeoutMs) {
    FUnattended = true;
    setLoadTimeout(loadTimeoutMs);
}

void TBatchSequencer::IslemiBitir(const QString &statustext) {
    TimerStart->stop();
    FLoadTimer->stop();
    FLastEnd = statustext == u"Completed"_s ? TRunEnd::Completed : TRunEnd::Stopped;
    // Entries passed over are counted where the end is said.
    setPanelText(0, FFailedEntries == 0
                        ? u' ' + statustext
                        : u" %1: %2 saved, %3 failed"_s.arg(statustext, FormatCount(FSavedEntries),
                                                            FormatCount(FFailedEntries)));
    setPanelText(1, QString());
    setStartButton(TStartButton::Ready);
    setBusy(false);
    Q_EMIT RunEnded(FLastEnd);
}

void TBatchSequencer::CloseRequested() {
    FClosing = true;
    // A closing window takes no more steps: its engines are going.
    TimerStart->stop();
    FLoadTimer->stop();
    FRasteriser->cancel();
}

void TBatchSequencer::AfterPageWritten(std::function<void()> done) {
    if (!FRasteriser->busy())
        return done();
    auto *once = new QObject(this);
    connect(FRasteriser, &TRasteriser::finished, once, [once, done = std::move(done)] {
        once->deleteLater();
        done();
    });
}

void TBatchSequencer::DropUnfinishedOutput() {
    FPrintOutstanding = false;
    FArchivePart.discard();
    FPdfPart.discard();
    FTempPdf.release();
}

void TBatchSequencer::TimerStartTimer() {
    TimerStart->stop();
    TimerStart->setInterval(FTickMs);
    // The list may have been edited during the run: an entry that is gone ends it.
    if (CurrentIndex < 0 || CurrentIndex >= FHost->entryCount()) {
        IslemiBitir(u"Stopped"_s);
        return;
    }
    const QString entry = FHost->entryAt(CurrentIndex);

    if (!PageLoaded) {
        if (StopRequested) {
            IslemiBitir(u"Stopped"_s);
            return;
        }
        if (FStep != TSaveStep::LoadIssued || FLoadIssuedFor != entry) {
            setStep(TSaveStep::LoadIssued, processingText(entry));
            FLoadIssuedFor = entry;
            PageSaved = false;
            DelayTicks = 0;
            FLoadError.clear();
            FLoadTimer->start();
            Q_EMIT EntryLoading(CurrentIndex);
            // Over a load that never ended (stopped, or given up) the embedded
            // engine reports neither the start nor the end of the next one:
            // that one goes to a fresh page.
            if (FEngineLoading)
                FEngine->RenewPage();
            FEngine->LoadURL(entry);
        }
        TimerStart->start();
        return;
    }

    const TCaptureSettings settings = FHost->captureSettings();
    if (FStep == TSaveStep::Saving) {
        TimerStart->start();
        ++SaveWaitTicks;
        if (SaveWaitTicks > (FPrintOutstanding ? kPrintWaitLimit : kSaveWaitLimit))
            setStep(TSaveStep::SaveFailed, kSavingFailed);
    } else if (!PageSaved) {
        SaveWaitTicks = 0;
        if (DelayTicks < settings.delay) {
            if (StopRequested) {
                IslemiBitir(u"Stopped"_s);
                return;
            }
            const bool browserExists = FEngine->BrowserId() != 0;
            if (settings.autoClick && browserExists)
                FEngine->ExecuteJavaScript(AutoClickScript(settings.clickText));
            if (DelayTicks == 0 && settings.scrollToEnd && !settings.visibleAreaOnly && browserExists)
                FEngine->ExecuteJavaScript(ScrollScript());
            ++DelayTicks;
            TimerStart->start();
        } else if (FPrintOutstanding) {
            // Qt WebEngine takes no second print while one is outstanding,
            // so the save is not issued again: the page is given up.
            abandonPrint();
            failSave(kPrintTimeout);
        } else if (FUnattended && FEngineLoading) {
            // Unattended, a page still navigating is not saved half-way; one
            // that never stops navigating runs into the load time-out.
            if (FLoadTimer->isActive())
                TimerStart->start();
            else
                failLoadTimeout();
        } else {
            FLoadTimer->stop();
            setStep(TSaveStep::Saving, kSavingFile);
            issueSave(settings);
        }
    }

    if (!PageSaved) {
        if (StopRequested)
            IslemiBitir(u"Stopped"_s);
        else
            TimerStart->start();
        return;
    }
    if (CurrentIndex + 1 >= FHost->entryCount()) {
        IslemiBitir(u"Completed"_s);
    } else if (StopRequested) {
        IslemiBitir(u"Stopped"_s);
    } else {
        ++CurrentIndex;
        PageLoaded = false;
        PageSaved = false;
        TimerStart->start(0);
    }
}

void TBatchSequencer::issueSave(const TCaptureSettings &settings) {
    if (CmdArchive) {
        // A hidden name beside the archive's own, which nothing else uses.
        if (!FArchivePart.create(QFileInfo(CmdOutputPath).absolutePath())) {
            failSave(u"Failed: the page archive could not be written to %1: %2"_s.arg(CmdOutputPath,
                                                                                      FArchivePart.error()));
            return;
        }
        FEngine->SaveArchive(FArchivePart.path());
        return;
    }
    if (settings.visibleAreaOnly) {
        FPendingMsgID = 1;
        FEngine->ExecuteDevToolsMethod(u"Page.captureScreenshot"_s, {});
        return;
    }
    FEngine->SetPdfPrintOptions(settings.landscape, settings.printBackground);
    const QDateTime now = QDateTime::currentDateTime();
    if (settings.format == u"PDF"_s) {
        FPdfWanted = pdfTarget(settings, now);
        if (!FPdfPart.create(settings.destination)) {
            failSave(u"Failed: the page could not be saved as PDF to "_s + FPdfWanted + u": "_s +
                     FPdfPart.error());
            return;
        }
        FPrintPath = FPdfPart.path();
        FPrintOutstanding = true;
        FEngine->PrintToPDF(FPrintPath);
        return;
    }
    TempPdfPath = FTempPdf.acquire(FHost->dataFolder());
    if (TempPdfPath.isEmpty()) {
        failSave(u"Failed: the intermediate PDF cannot be created in "_s + FHost->dataFolder());
        return;
    }
    OutputBaseName = OutputBaseNameFor(settings.naming, PageTitle, CurrentIndex, now);
    FPrintPath = TempPdfPath;
    FPrintOutstanding = true;
    FEngine->PrintToPDF(TempPdfPath);
}

void TBatchSequencer::abandonPrint() {
    FEngine->AbandonPrint();
    DropUnfinishedOutput();
}

void TBatchSequencer::failSave(const QString &text) {
    Q_EMIT Failed(text);
    StopRequested = true;
    kick();
}

void TBatchSequencer::failLoad(const QString &text) {
    if (FUnattended)
        return failSave(text);
    FLoadTimer->stop();
    Q_EMIT Failed(text);
    Q_EMIT EntryFailed(CurrentIndex, text);
    ++FFailedEntries;
    // Passed over: the run goes on with the next entry.
    PageLoaded = true;
    PageSaved = true;
    setStep(TSaveStep::None, QString());
    kick();
}

void TBatchSequencer::Chromium1DevToolsMethodResult(bool success, const QVariantMap &result) {
    FDevToolsMsgValue = DevToolsMsgValue(success, result);
    // Handled from the event loop, as the answer the window posts to itself.
    QMetaObject::invokeMethod(
        this, [this, success] { DevToolsResult(success); }, Qt::QueuedConnection);
}

void TBatchSequencer::DevToolsResult(bool success) {
    if (!success) {
        failSave(FDevToolsMsgValue.isEmpty() ? u"Failed: There was an error in the DevTools method"_s
                                             : u"Failed: FDevToolsMsgValue="_s + FDevToolsMsgValue);
        return;
    }
    if (FDevToolsMsgValue.isEmpty()) {
        // Nothing is written; the save waits for its time-out and is issued again.
        Q_EMIT Notice(u"DevTools method executed successfully!"_s);
        return;
    }
    FPendingMsgID = 0;
    const TCaptureSettings settings = FHost->captureSettings();
    const QString failure =
        SaveScreenshot(FDevToolsMsgValue, settings.destination,
                       BaseName(settings.naming, PageTitle, QDateTime::currentDateTime()));
    if (!failure.isEmpty()) {
        failSave(failure);
        return;
    }
    entrySaved();
}

void TBatchSequencer::Chromium1PdfPrintFinished(bool resultOk, const QString &error) {
    if (!FPrintOutstanding)
        return;
    FPrintOutstanding = false;
    const TCaptureSettings settings = FHost->captureSettings();
    const bool toPdf = FPrintPath == FPdfPart.path();
    if (!resultOk) {
        // Nothing the engine may have begun is left behind as if it were good.
        FPdfPart.discard();
        FTempPdf.release();
        failSave(u"Failed: the page could not be saved as PDF to "_s + (toPdf ? FPdfWanted : FPrintPath) +
                 (error.isEmpty() ? QString() : u": "_s + error));
        return;
    }
    if (toPdf)
        return placePdf(true);
    if (settings.format == u"PDF"_s) {
        // The format changed while the page printed: what was printed is not a "PDF" output.
        FTempPdf.release();
        entrySaved();
        return;
    }
    if (settings.format == u"HTML"_s) {
        // "temp.pdf" stays where it is; a numbered variant, taken while
        // another copy held "temp.pdf", goes, or they would pile up.
        if (FTempPdf.path() == FHost->dataFolder() + u"temp.pdf"_s)
            FTempPdf.release();
        else
            FTempPdf.remove();
        SaveHTMLToFile(CmdOutputPath.isEmpty() ? FitFileName(WithTrailingSeparator(settings.destination),
                                                             OutputBaseName, u".html"_s)
                                               : CmdOutputPath);
        return;
    }
    rasterise(settings);
}

QString TBatchSequencer::pdfTarget(const TCaptureSettings &settings, const QDateTime &now) const {
    return FitFileName(WithTrailingSeparator(settings.destination), BaseName(settings.naming, PageTitle, now),
                       u".pdf"_s);
}

void TBatchSequencer::placePdf(bool written) {
    QString placed;
    if (!written || !FPdfPart.commitNew([this] { return UniqueFileName(FPdfWanted); }, &placed)) {
        failSave(u"Failed: the page could not be saved as PDF to "_s + FPdfWanted + u": "_s +
                 FPdfPart.error());
        FPdfPart.discard();
        return;
    }
    entrySaved();
}

void TBatchSequencer::rasterise(const TCaptureSettings &settings) {
    // No tick may count a long document against the save time-out and print
    // over the PDF being read; the ticks go on when the pages are written.
    FTicking = TimerStart->isActive();
    TimerStart->stop();
    TRasteriser::TPagePrinter printPage;
    if (PrintAllRun) {
        printPage = [pdf = TempPdfPath, title = PageTitle, printer = DefaultPrinterName()](int page,
                                                                                           int count) {
            return PrintPdfPage(printer, pdf, page,
                                title + u" ("_s + QString::number(page) + u'/' + QString::number(count) +
                                    u')');
        };
    }
    FRasteriser->start(
        TempPdfPath, WithTrailingSeparator(settings.destination) + OutputBaseName,
        [this] { return FHost->captureSettings().format; }, std::move(printPage));
}

void TBatchSequencer::rasterised(const TRasterResult &result) {
    switch (result.status) {
    case TRasterResult::Ok:
        FTempPdf.remove();
        entrySaved();
        break;
    case TRasterResult::OpenFailed:
        Q_EMIT ErrorReported(u"ERROR"_s, result.message + u"\r\r"_s + TempPdfPath);
        FTempPdf.remove();
        FFilesMissing = true;
        entrySaved();
        break;
    case TRasterResult::PageFailed:
        // Retrying would fail the same way: the run stops and says why.
        failSave(u"Failed: "_s + result.message);
        FTempPdf.release();
        break;
    case TRasterResult::Cancelled:
        FTempPdf.remove();
        FFilesMissing = true;
        StopRequested = true;
        break;
    }
    // A closing window takes no more steps.
    if ((FTicking || StopRequested) && !FClosing)
        TimerStart->start(0);
}

void TBatchSequencer::SaveHTMLToFile(const QString &fileName) {
    // The entry counts as saved only once its file is on disk.
    QPointer<TBatchSequencer> self(this);
    FEngine->GetSource([self, fileName](const QString &source) {
        if (!self)
            return;
        const QString error = WritePageSource(source, fileName);
        if (error.isEmpty()) {
            self->entrySaved();
            return;
        }
        self->failSave(u"Failed: the HTML file could not be written to %1: %2"_s.arg(fileName, error));
    });
}

void TBatchSequencer::Chromium1ArchiveSaved(const QString &error) {
    if (FArchivePart.path().isEmpty())
        return;
    // Replaced whole, as the page source is.
    if (error.isEmpty() && FArchivePart.commitReplacing(CmdOutputPath, true)) {
        entrySaved();
        return;
    }
    const QString why = error.isEmpty() ? FArchivePart.error() : error;
    FArchivePart.discard();
    failSave(u"Failed: the page archive could not be written to %1: %2"_s.arg(CmdOutputPath, why));
}

void TBatchSequencer::Chromium1RenderProcessGone(const QString &reason) {
    if (!running())
        return;
    failSave(u"Failed: the page's renderer process "_s + reason);
}

void TBatchSequencer::Chromium1LoadFailed(const QString &error, int httpStatus) {
    // Only the load of the entry counts: a page may navigate on its own later.
    if (running() && FStep == TSaveStep::LoadIssued && !PageLoaded)
        FLoadError = LoadFailureReason(error, httpStatus);
}

void TBatchSequencer::Chromium1PageIsFile(const QString &mimeType, const QString &suggestedName,
                                          TServedFile *answer) {
    if (!FUnattended || FStep != TSaveStep::LoadIssued || PageLoaded || StopRequested)
        return;
    // A served PDF is the document asked for: kept as it is, or drawn page
    // by page; a screenshot or a page source cannot be made of it.
    const TCaptureSettings settings = FHost->captureSettings();
    const bool paged = !CmdArchive && !settings.visibleAreaOnly && settings.format != u"HTML"_s;
    *answer = AnswerServedFile(mimeType, paged);
    if (*answer == TServedFile::Refuse)
        return;
    FServedFileWanted = true;
    if (PageTitle.isEmpty())
        PageTitle = suggestedName;
}

void TBatchSequencer::Chromium1ServedFileReady(const QString &path, const QString &error) {
    if (!std::exchange(FServedFileWanted, false) || StopRequested)
        return;
    const QString failed = u"Failed: %1 could not be loaded: "_s.arg(FLoadIssuedFor);
    if (!error.isEmpty())
        return failLoad(failed + error);
    QByteArray bytes;
    if (const QString notPdf = ReadServedPdf(path, &bytes); !notPdf.isEmpty())
        return failLoad(failed + notPdf);
    FLoadTimer->stop();
    PageLoaded = true;
    setStep(TSaveStep::Saving, kSavingFile);
    const TCaptureSettings settings = FHost->captureSettings();
    const QDateTime now = QDateTime::currentDateTime();
    if (settings.format == u"PDF"_s) {
        FPdfWanted = pdfTarget(settings, now);
        return placePdf(FPdfPart.create(settings.destination) && FPdfPart.write(bytes));
    }
    TempPdfPath = FTempPdf.acquire(FHost->dataFolder());
    const QString written =
        TempPdfPath.isEmpty() ? u"no file can be created there"_s : WriteFileInPlace(TempPdfPath, bytes);
    if (!written.isEmpty()) {
        FTempPdf.release();
        return failSave(u"Failed: the intermediate PDF cannot be created in "_s + FHost->dataFolder() +
                        u": "_s + written);
    }
    OutputBaseName = OutputBaseNameFor(settings.naming, PageTitle, CurrentIndex, now);
    rasterise(settings);
}

void TBatchSequencer::loadTimedOut() {
    // A page that has loaded and waits its delay is not late; should it
    // navigate again, the save that waits for it fails at once.
    if (FStep != TSaveStep::LoadIssued || StopRequested || (PageLoaded && !FEngineLoading))
        return;
    failLoadTimeout();
}

void TBatchSequencer::failLoadTimeout() {
    failLoad(u"Failed: the page did not finish loading within %1 s"_s.arg(FLoadTimer->interval() / 1000.0));
}

void TBatchSequencer::Chromium1LoadingStateChange(bool isLoading) {
    FEngineLoading = isLoading;
    if (FClosing || StopRequested)
        return;
    if (isLoading) {
        setPanelText(0, u" Loading..."_s);
        return;
    }
    if (!FLoadError.isEmpty() && !PageLoaded) {
        // Saved, the engine's error page would pass for the capture.
        failLoad(u"Failed: %1 could not be loaded: %2"_s.arg(FLoadIssuedFor, FLoadError));
        return;
    }
    const int count = FHost->entryCount();
    // Outside a run the count would name an entry the browser no longer shows.
    setPanelText(0, count < 2 || !running() ? u" Loaded"_s
                                            : u" Loaded ("_s + FormatCount(CurrentIndex + 1) + u" / "_s +
                                                  FormatCount(count) + u")"_s);
    Q_EMIT LoadFinished();
    PageLoaded = true;
    kick();
}

void TBatchSequencer::Chromium1LoadingProgressChange(double progress) {
    if (StopRequested)
        return;
    setPanelText(0, u" Loading... "_s + QString::number(progress * 100, 'f', 0) + u"%"_s);
}
