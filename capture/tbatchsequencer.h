#pragma once

#include "capture/outputnaming.h"
#include "capture/tbrowserengine.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TLoadWatcher;
class TPagePreparation;
class TPageSaver;
struct TSaveFailure;
struct TSaveRequest;

// The capture settings as a run reads them, afresh on every tick.
struct TCaptureSettings {
    int delay = 3;
    QString format = QStringLiteral("PDF");
    bool autoClick = false;
    QString clickText;
    bool scrollToEnd = true;
    bool visibleAreaOnly = false;
    bool printBackground = true;
    bool landscape = false;
    TNamingSettings naming;
    QString destination;
    // The window's "Archive (WACZ)": the run keeps an archive of its pages.
    bool archive = false;
    // Page setup, readiness and look (the window's Page Setup, Wait for, Dark Mode).
    TCaptureOptions capture;
};

// The data a batch run reads from the window that hosts it.
class TBatchHost {
public:
    virtual ~TBatchHost() = default;
    virtual int entryCount() const = 0;
    virtual QString entryAt(int index) const = 0;
    virtual TCaptureSettings captureSettings() const = 0;
    virtual QString dataFolder() const = 0;
    // The archive of a window's run whose settings ask for one; null, with
    // *error, when it cannot be begun.
    virtual TExchangeRecorder *startArchive(QString *error) {
        *error = QStringLiteral("this window keeps no archives");
        return nullptr;
    }
    // Packages the archive begun (keep), or lets it go; why it could not be written.
    virtual QString finishArchive(bool keep) {
        Q_UNUSED(keep);
        return {};
    }
};

// Who started a run: Start in the window, Print All, or the command line,
// which names its output file (a page archive, ".mhtml" or ".mht", whatever
// the format chosen in the window).
enum class TRunMode { Window, PrintAll, CommandLine };
// recorder, when given, is the run's WACZ archive: the engine hands it what
// the pages send and receive, the run the files of each entry.
struct TRunRequest {
    TRunMode mode = TRunMode::Window;
    QString outputPath;
    bool archive = false;
    TExchangeRecorder *recorder = nullptr;
};

// What the Start button offers: to start a run, to stop it, or nothing while
// a stop is under way.
enum class TStartButton { Ready, Stop, Stopping };
enum class TRunEnd { Completed, Stopped };

// The number with the locale's thousands separators.
QString FormatCount(qint64 n);

// The batch run: one step per tick of TimerStart, driven by flags that the
// engine's events set. One run at a time. It reports through its signals;
// the window decides how each is shown.
//
// A page is loaded and saved by the core the unattended batch shares
// (TLoadWatcher, TPageSaver, the page scripts). The ticks make the
// differences: the link is clicked on every delay tick, a save is issued
// again after its waiting ticks, and the HTML output prints the intermediate
// PDF first; a PDF or screenshot never replaces a file.
class TBatchSequencer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kSaveWaitLimit = 30;
    // A print cannot be issued again while it is outstanding, and a long page
    // takes long on a busy machine: it is given up only after a ceiling that
    // no real page reaches.
    static constexpr int kPrintWaitLimit = 300;
    // A page that has not loaded this long after its load was issued is given up.
    static constexpr int kLoadTimeoutMs = 120'000;
    static inline const QString kPrintTimeout =
        QStringLiteral("Failed: the page did not finish printing within 5 minutes");

    TBatchSequencer(TBrowserEngine *engine, TBatchHost *host, int tickMs = kTickMs,
                    QObject *parent = nullptr);
    ~TBatchSequencer() override;

    // The engine the next run captures with, from its start on; one that
    // takes over from another forgets what that one had under way.
    void useEngine(TBrowserEngine *engine);

    // The Start/Stop button and File > Start. Errors escape as TAppError.
    void ButtonStartClick();
    void Start1Click();
    // Starts a run as request says; the button is the caller's.
    void IslemiBaslat(const TRunRequest &request = {});
    // The last run's request, kept once it has ended.
    const TRunRequest &runRequest() const { return FRequest; }
    void IslemiBitir(const QString &statustext);
    void TimerStartTimer();
    // The window is closing: events of the engine are no longer taken, and a
    // document being rasterised stops after its current page.
    void CloseRequested();
    // The window has closed: an output still unfinished is removed, since the
    // process may end without tearing anything down.
    void DropUnfinishedOutput();
    // Calls done once no page image is being written (at once when none is),
    // so that a close never leaves one half-written.
    void AfterPageWritten(std::function<void()> done);
    // A page whose load fails is never saved, and one that has not loaded
    // loadTimeoutMs after its load was issued is given up. In the window such
    // an entry fails on its own and the run goes on; in a run nobody watches
    // (the command line) the failure stops the run, and a page still
    // navigating when its delay has passed is saved once it has loaded.
    void setLoadTimeout(int loadTimeoutMs);
    void setUnattended(int loadTimeoutMs);
    // What the runs ask of a page beyond the window's settings: readiness,
    // the style and script, the element pictured (the command line's options).
    void setCaptureOptions(const TCaptureOptions &options);

    // Panels 0 and 1 of the status bar; panel 1 may also be written from
    // outside (the command line), which a run then takes as "nothing issued".
    void setPanelText(int panel, const QString &text);
    bool running() const;
    // The end of the last run; Stopped before any.
    TRunEnd lastEnd() const { return FLastEnd; }
    // Some entry of the last run was counted as saved without its files.
    bool filesMissing() const { return FFilesMissing; }
    // Entries of the last run that were given up.
    int failedEntries() const { return FFailedEntries; }

    int CurrentIndex = 0;
    bool PageLoaded = false;
    bool PageSaved = false;
    int DelayTicks = 0;
    int SaveWaitTicks = 0;
    bool StopRequested = false;
    QString PageTitle;
    QString TempPdfPath;
    QString OutputBaseName;
    // 1 while a screenshot is asked for; the text of the last DevTools answer.
    int FPendingMsgID = 0;
    QString FDevToolsMsgValue;

Q_SIGNALS:
    void StartButtonChanged(TStartButton state);
    void PanelTextChanged(int panel, const QString &text);
    // The run holds the screen's busy cursor while it goes.
    void BusyChanged(bool busy);
    // A start with nothing to run.
    void StartRefused();
    void RunEnded(TRunEnd end);
    // A capture failure: the "Failed: " text; the run stops unless the
    // entry alone failed (EntryFailed follows).
    void Failed(const QString &reason);
    // The entry at index could not be captured and was passed over.
    void EntryFailed(int index, const QString &reason);
    // A run begins: whatever the last one marked is history.
    void RunStarted();
    // A failure the text shows in a message box (a PDF that cannot be opened).
    void ErrorReported(const QString &title, const QString &text);
    // A message for the user that needs no answer.
    void Notice(const QString &text);
    // The main browser finished a load; the list takes the focus.
    void LoadFinished();
    // The run loads the entry at index: the list shows which one the browser shows.
    void EntryLoading(int index);

private:
    enum class TSaveStep { None, LoadIssued, Saving, SaveFailed };

    void loadingStateChange(bool isLoading);
    void servedPdf(const QByteArray &pdf);
    void loadTimedOut();
    void failLoadTimeout();
    void loadingProgressChange(double progress);
    void issueSave(const TCaptureSettings &settings);
    // The save of the current page as the settings and the run ask.
    TSaveRequest saveRequest(const TCaptureSettings &settings);
    void saveFailed(const TSaveFailure &failure);
    void failSave(const QString &text);
    // The entry's page could not be had: no file is written for it.
    void failLoad(const QString &text);
    void kick();
    // The ticks go on after the saver has answered; page images held them.
    void resumeTicks();
    void entrySaved();
    void setStartButton(TStartButton state);
    void setBusy(bool busy);
    void setStep(TSaveStep step, const QString &panel1);

    TBrowserEngine *FEngine = nullptr;
    TBatchHost *FHost;
    QTimer *TimerStart;
    TLoadWatcher *FWatcher;
    TPageSaver *FSaver;
    TPagePreparation *FPreparation;
    TCaptureOptions FCaptureOptions;
    // What the run under way asks: the command line's or the window's.
    TCaptureOptions FRunOptions;
    // The loaded page is being made ready, and has been.
    bool FPreparing = false;
    bool FPrepared = false;
    TRunRequest FRequest;
    // The run's archive was begun by the host, which finishes it.
    bool FHostArchive = false;
    // When the entry's load began: the archive's time of its page.
    QDateTime FLoadedAt;
    bool FUnattended = false;
    int FFailedEntries = 0;
    int FSavedEntries = 0;
    TSaveStep FStep = TSaveStep::None;
    // The entry whose load was issued, while FStep is LoadIssued.
    QString FLoadIssuedFor;
    TStartButton FButton = TStartButton::Ready;
    TRunEnd FLastEnd = TRunEnd::Stopped;
    bool FFilesMissing = false;
    bool FBusy = false;
    bool FClosing = false;
    const int FTickMs;
    // Page images are being made: the ticks wait for them, and whether they ran before.
    bool FImaging = false;
    bool FTicking = false;
};
