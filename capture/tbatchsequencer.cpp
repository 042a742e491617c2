#include "capture/tbatchsequencer.h"

#include "app/apperror.h"
#include "capture/archiveentry.h"
#include "capture/cupsprinting.h"
#include "capture/pagescripts.h"
#include "capture/screenshot.h"
#include "capture/tloadwatcher.h"
#include "capture/tpagepreparation.h"
#include "capture/tpagesaver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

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
    : QObject(parent), FHost(host), TimerStart(new QTimer(this)), FWatcher(new TLoadWatcher(this)),
      FSaver(new TPageSaver(this)), FPreparation(new TPagePreparation(this)), FTickMs(tickMs) {
    connect(FPreparation, &TPagePreparation::ready, this, [this] {
        FPreparing = false;
        FPrepared = true;
        kick();
    });
    connect(FPreparation, &TPagePreparation::failed, this, [this](const QString &reason) {
        FPreparing = false;
        failLoad(u"Failed: "_s + reason);
    });
    TimerStart->setInterval(tickMs);
    connect(TimerStart, &QTimer::timeout, this, &TBatchSequencer::TimerStartTimer);
    FWatcher->setTimeout(kLoadTimeoutMs);
    connect(FWatcher, &TLoadWatcher::failed, this, [this](const QString &reason) {
        if (!FClosing && !StopRequested)
            failLoad(u"Failed: %1 could not be loaded: %2"_s.arg(FLoadIssuedFor, reason));
    });
    connect(FWatcher, &TLoadWatcher::servedPdf, this, &TBatchSequencer::servedPdf);
    connect(FWatcher, &TLoadWatcher::timedOut, this, &TBatchSequencer::loadTimedOut);
    connect(FWatcher, &TLoadWatcher::pageGone, this, [this](const QString &reason) {
        if (running())
            failSave(u"Failed: the page's renderer process "_s + reason);
    });
    connect(FSaver, &TPageSaver::saved, this, [this](const QStringList &files) {
        const QString shown = FWatcher->finalAddress();
        KeepInArchive(FRequest.recorder, FSaver->kind(), shown.isEmpty() ? FWatcher->address() : shown,
                      FWatcher->title(), FLoadedAt, files);
        FPendingMsgID = 0;
        entrySaved();
        resumeTicks();
    });
    connect(FSaver, &TPageSaver::failed, this, [this](const TSaveFailure &failure) {
        saveFailed(failure);
        resumeTicks();
    });
    connect(FSaver, &TPageSaver::unreadable, this, [this](const QString &message, const QString &pdf) {
        TempPdfPath = pdf;
        Q_EMIT ErrorReported(u"ERROR"_s, message + u"\r\r"_s + pdf);
        FFilesMissing = true;
        entrySaved();
        resumeTicks();
    });
    connect(FSaver, &TPageSaver::cancelled, this, [this] {
        FFilesMissing = true;
        StopRequested = true;
        resumeTicks();
    });
    connect(FSaver, &TPageSaver::imagesStarted, this, [this] {
        // No tick may count a long document against the save time-out and
        // print over the PDF being read; the ticks go on when the pages are written.
        FImaging = true;
        FTicking = TimerStart->isActive();
        TimerStart->stop();
    });
    useEngine(engine);
}

TBatchSequencer::~TBatchSequencer() = default;

void TBatchSequencer::useEngine(TBrowserEngine *engine) {
    if (engine == FEngine)
        return;
    if (FEngine)
        disconnect(FEngine, nullptr, this, nullptr);
    FEngine = engine;
    // The watcher hears of a load's end before the panels do.
    FWatcher->useEngine(engine);
    FSaver->useEngine(engine);
    FPreparation->useEngine(engine);
    connect(FEngine, &TBrowserEngine::LoadingStateChange, this, &TBatchSequencer::loadingStateChange);
    connect(FEngine, &TBrowserEngine::LoadingProgressChange, this, &TBatchSequencer::loadingProgressChange);
    connect(FEngine, &TBrowserEngine::TitleChange, this, [this](const QString &title) { PageTitle = title; });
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
    return TimerStart->isActive() || FSaver->makingImages() || FButton != TStartButton::Ready;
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
    if (FButton != TStartButton::Ready || (FRequest.mode == TRunMode::PrintAll && running())) {
        StopRequested = true;
        setStartButton(TStartButton::Stopping);
        // A long document stops after the page being written.
        FSaver->stopImages();
        return;
    }
    setStartButton(TStartButton::Stop);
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

void TBatchSequencer::IslemiBaslat(const TRunRequest &request) {
    FRequest = request;
    StopRequested = false;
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
    // Unattended, a served PDF is the document asked for: kept as it is, or
    // drawn page by page; a screenshot, a page source or an archive cannot
    // be made of it. In the window it is the user's download.
    FWatcher->setServedFiles(FUnattended, [this] {
        const TCaptureSettings now = FHost->captureSettings();
        return !FRequest.archive && !now.visibleAreaOnly && now.format != u"HTML"_s;
    });
    setBusy(true);
    Q_EMIT RunStarted();
    // The command line's options are its own; the window's come from its settings.
    FRunOptions = FRequest.mode == TRunMode::CommandLine ? FCaptureOptions : settings.capture;
    FPreparation->setOptions(FRunOptions);
    // On the engine the run captures with, chosen as it started: never a
    // capture that left out what was asked.
    if (const QString refused = FEngine->SetCaptureOptions(FRunOptions); !refused.isEmpty()) {
        Q_EMIT ErrorReported(u"Page Setup"_s, refused);
        IslemiBitir(u"Stopped"_s);
        return;
    }
    // The window's archive is its host's, begun for this run.
    FHostArchive = FRequest.mode == TRunMode::Window && settings.archive;
    if (FHostArchive) {
        QString error;
        FRequest.recorder = FHost->startArchive(&error);
        if (!FRequest.recorder) {
            FHostArchive = false;
            Q_EMIT ErrorReported(u"Archive"_s, error);
            IslemiBitir(u"Stopped"_s);
            return;
        }
    }
    if (const QString refused = FEngine->SetRecorder(FRequest.recorder); !refused.isEmpty()) {
        if (FHostArchive)
            FHost->finishArchive(false);
        FHostArchive = false;
        FRequest.recorder = nullptr;
        Q_EMIT ErrorReported(u"Archive"_s, refused);
        IslemiBitir(u"Stopped"_s);
        return;
    }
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

void TBatchSequencer::resumeTicks() {
    if (!std::exchange(FImaging, false))
        return kick();
    // A closing window takes no more steps.
    if ((FTicking || StopRequested) && !FClosing)
        TimerStart->start(0);
}

void TBatchSequencer::entrySaved() {
    PageSaved = true;
    ++FSavedEntries;
    kick();
}

void TBatchSequencer::setLoadTimeout(int loadTimeoutMs) {
    FWatcher->setTimeout(loadTimeoutMs);
}

void TBatchSequencer::setCaptureOptions(const TCaptureOptions &options) {
    FCaptureOptions = options;
}

void TBatchSequencer::setUnattended(int loadTimeoutMs) {
    FUnattended = true;
    setLoadTimeout(loadTimeoutMs);
}

void TBatchSequencer::IslemiBitir(const QString &statustext) {
    TimerStart->stop();
    FWatcher->finish();
    FLastEnd = statustext == u"Completed"_s ? TRunEnd::Completed : TRunEnd::Stopped;
    // Entries passed over are counted where the end is said.
    setPanelText(0, FFailedEntries == 0
                        ? u' ' + statustext
                        : u" %1: %2 saved, %3 failed"_s.arg(statustext, FormatCount(FSavedEntries),
                                                            FormatCount(FFailedEntries)));
    setPanelText(1, QString());
    setStartButton(TStartButton::Ready);
    setBusy(false);
    // The run's archive is its owner's to finish once the run has ended: nothing more goes to it.
    if (FRequest.recorder)
        FEngine->SetRecorder(nullptr);
    if (std::exchange(FHostArchive, false)) {
        FRequest.recorder = nullptr;
        if (const QString error = FHost->finishArchive(true); !error.isEmpty())
            Q_EMIT ErrorReported(u"Archive"_s, error);
    }
    Q_EMIT RunEnded(FLastEnd);
}

void TBatchSequencer::CloseRequested() {
    FClosing = true;
    // A closing window takes no more steps: its engines are going.
    TimerStart->stop();
    FWatcher->finish();
    FSaver->stopImages();
}

void TBatchSequencer::AfterPageWritten(std::function<void()> done) {
    FSaver->afterPageWritten(std::move(done));
}

void TBatchSequencer::DropUnfinishedOutput() {
    FSaver->dropUnfinished();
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
            FPreparation->cancel();
            FPreparing = false;
            FPrepared = false;
            Q_EMIT EntryLoading(CurrentIndex);
            FLoadedAt = QDateTime::currentDateTimeUtc();
            FWatcher->load(entry);
        }
        TimerStart->start();
        return;
    }

    const TCaptureSettings settings = FHost->captureSettings();
    if (FStep == TSaveStep::Saving) {
        TimerStart->start();
        ++SaveWaitTicks;
        if (SaveWaitTicks > (FSaver->printing() ? kPrintWaitLimit : kSaveWaitLimit))
            setStep(TSaveStep::SaveFailed, kSavingFailed);
    } else if (!PageSaved && !StopRequested && FPreparation->needed() && !FPrepared &&
               FStep == TSaveStep::LoadIssued) {
        // The delay counts from when the page is ready.
        if (!FPreparing) {
            FPreparing = true;
            FPreparation->start(FWatcher->timeout() / 1000.0);
        }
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
        } else if (FSaver->printing()) {
            // Qt WebEngine takes no second print while one is outstanding,
            // so the save is not issued again: the page is given up.
            FSaver->cancel();
            failSave(kPrintTimeout);
        } else if (FUnattended && FWatcher->engineLoading()) {
            // Unattended, a page still navigating is not saved half-way; one
            // that never stops navigating runs into the load time-out.
            if (FWatcher->clockRunning())
                TimerStart->start();
            else
                failLoadTimeout();
        } else {
            FWatcher->stopClock();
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

TSaveRequest TBatchSequencer::saveRequest(const TCaptureSettings &settings) {
    TSaveRequest request;
    request.landscape = settings.landscape;
    request.printBackground = settings.printBackground;
    // The window never replaces a file: a name taken gets " (n)".
    request.placing = TPlacing::Unique;
    const QString folder = WithTrailingSeparator(settings.destination);
    const QDateTime now = QDateTime::currentDateTime();
    if (FRequest.archive) {
        // Replaced whole, as the page source is.
        request.kind = TSaveKind::Archive;
        request.target = FRequest.outputPath;
        request.placing = TPlacing::Replace;
        return request;
    }
    if (settings.visibleAreaOnly || !FRunOptions.selector.isEmpty()) {
        request.kind = TSaveKind::Screenshot;
        request.selector = FRunOptions.selector;
        request.padding = FRunOptions.padding;
        request.target = FitFileName(folder, BaseName(settings.naming, PageTitle, now), u".png"_s);
        return request;
    }
    if (settings.format == u"PDF"_s) {
        request.kind = TSaveKind::Pdf;
        request.target = FitFileName(folder, BaseName(settings.naming, PageTitle, now), u".pdf"_s);
        return request;
    }
    OutputBaseName = OutputBaseNameFor(settings.naming, PageTitle, CurrentIndex, now);
    // The PDF the output is made from: "temp.pdf" in the data folder.
    request.intermediateFolder = FHost->dataFolder();
    if (settings.format == u"HTML"_s) {
        request.kind = TSaveKind::Source;
        request.printBeforeSource = true;
        request.placing = TPlacing::Replace;
        request.target = FRequest.outputPath.isEmpty() ? FitFileName(folder, OutputBaseName, u".html"_s)
                                                       : FRequest.outputPath;
        return request;
    }
    request.kind = TSaveKind::PageImages;
    request.imageStem = folder + OutputBaseName;
    request.imageFormat = [this] { return FHost->captureSettings().format; };
    if (FRequest.mode == TRunMode::PrintAll) {
        request.printPage = [title = PageTitle, printer = DefaultPrinterName()](const QString &pdf, int page,
                                                                                int count) {
            return PrintPdfPage(printer, pdf, page,
                                title + u" ("_s + QString::number(page) + u'/' + QString::number(count) +
                                    u')');
        };
    }
    return request;
}

void TBatchSequencer::issueSave(const TCaptureSettings &settings) {
    const TSaveRequest request = saveRequest(settings);
    if (request.kind == TSaveKind::Screenshot)
        FPendingMsgID = 1;
    FSaver->save(request);
}

void TBatchSequencer::saveFailed(const TSaveFailure &failure) {
    const QString because = failure.detail.isEmpty() ? QString() : u": "_s + failure.detail;
    switch (failure.kind) {
    case TSaveKind::Screenshot:
        if (failure.step == TSaveFailure::EmptyPicture) {
            // Nothing is written; the save waits for its time-out and is issued again.
            FDevToolsMsgValue.clear();
            return Q_EMIT Notice(u"DevTools method executed successfully!"_s);
        }
        if (failure.step != TSaveFailure::Engine)
            return failSave(u"Failed: There was an error saving the file"_s);
        FDevToolsMsgValue = DevToolsMsgValue(false, {}, failure.detail);
        return failSave(FDevToolsMsgValue.isEmpty() ? u"Failed: There was an error in the DevTools method"_s
                                                    : u"Failed: FDevToolsMsgValue="_s + FDevToolsMsgValue);
    case TSaveKind::Archive:
        return failSave(
            u"Failed: the page archive could not be written to %1: %2"_s.arg(failure.target, failure.detail));
    case TSaveKind::Source:
        if (failure.step == TSaveFailure::Place ||
            (failure.step == TSaveFailure::Engine && failure.target == failure.wanted))
            return failSave(u"Failed: the HTML file could not be written to %1: %2"_s.arg(failure.target,
                                                                                          failure.detail));
        break;
    case TSaveKind::Pdf:
    case TSaveKind::PageImages:
        break;
    }
    switch (failure.step) {
    case TSaveFailure::Raster:
        return failSave(u"Failed: "_s + failure.detail);
    case TSaveFailure::WorkFile:
        if (failure.kind != TSaveKind::Pdf)
            return failSave(u"Failed: the intermediate PDF cannot be created in "_s + failure.target +
                            because);
        break;
    default:
        break;
    }
    failSave(u"Failed: the page could not be saved as PDF to "_s +
             (failure.kind == TSaveKind::Pdf ? failure.wanted : failure.target) + because);
}

void TBatchSequencer::failSave(const QString &text) {
    Q_EMIT Failed(text);
    StopRequested = true;
    kick();
}

void TBatchSequencer::failLoad(const QString &text) {
    if (FUnattended)
        return failSave(text);
    FWatcher->finish();
    Q_EMIT Failed(text);
    Q_EMIT EntryFailed(CurrentIndex, text);
    ++FFailedEntries;
    // Passed over: the run goes on with the next entry.
    PageLoaded = true;
    PageSaved = true;
    setStep(TSaveStep::None, QString());
    kick();
}

void TBatchSequencer::servedPdf(const QByteArray &pdf) {
    if (StopRequested)
        return;
    FWatcher->stopClock();
    PageLoaded = true;
    setStep(TSaveStep::Saving, kSavingFile);
    FSaver->saveServedPdf(saveRequest(FHost->captureSettings()), pdf);
}

void TBatchSequencer::loadTimedOut() {
    // A page made ready for too long says what it was waited for.
    if (FPreparing && FStep == TSaveStep::LoadIssued && !StopRequested) {
        FPreparing = false;
        const QString reason = FPreparation->stillWaiting();
        FPreparation->cancel();
        return failLoad(u"Failed: "_s + reason);
    }
    // A page that has loaded and waits its delay is not late; should it
    // navigate again, the save that waits for it fails at once.
    if (FStep != TSaveStep::LoadIssued || StopRequested || (PageLoaded && !FWatcher->engineLoading()))
        return;
    failLoadTimeout();
}

void TBatchSequencer::failLoadTimeout() {
    failLoad(u"Failed: the page did not finish loading within %1 s"_s.arg(FWatcher->timeout() / 1000.0));
}

void TBatchSequencer::loadingStateChange(bool isLoading) {
    if (FClosing || StopRequested)
        return;
    if (isLoading) {
        setPanelText(0, u" Loading..."_s);
        return;
    }
    // A run's load that failed is no page: the watcher has passed it over
    // (it hears of the end first).
    if (running() && !FWatcher->pageLoaded())
        return;
    const int count = FHost->entryCount();
    // Outside a run the count would name an entry the browser no longer shows.
    setPanelText(0, count < 2 || !running() ? u" Loaded"_s
                                            : u" Loaded ("_s + FormatCount(CurrentIndex + 1) + u" / "_s +
                                                  FormatCount(count) + u")"_s);
    Q_EMIT LoadFinished();
    PageLoaded = true;
    kick();
}

void TBatchSequencer::loadingProgressChange(double progress) {
    if (StopRequested)
        return;
    setPanelText(0, u" Loading... "_s + QString::number(progress * 100, 'f', 0) + u"%"_s);
}
