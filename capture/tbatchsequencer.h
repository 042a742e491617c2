#pragma once

#include "app/partfile.h"
#include "capture/outputnaming.h"
#include "capture/tbrowserengine.h"
#include "capture/temppdf.h"
#include "raster/rasteriser.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QPdfDocument;
class QTimer;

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
};

// The data a batch run reads from the window that hosts it.
class TBatchHost {
public:
    virtual ~TBatchHost() = default;
    virtual int entryCount() const = 0;
    virtual QString entryAt(int index) const = 0;
    virtual TCaptureSettings captureSettings() const = 0;
    virtual QString dataFolder() const = 0;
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
// A loaded page is saved by the rules the unattended batch shares
// (pagesaving.h, pagescripts.h, the naming and the rasteriser). The ticks
// make the differences: the link is clicked on every delay tick, a save is
// issued again after its waiting ticks, and the HTML output prints the
// intermediate PDF first; a PDF or screenshot never replaces a file.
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

    // The engine the next run captures with, from its start on; one that
    // takes over from another forgets what that one had under way.
    void useEngine(TBrowserEngine *engine);

    // The Start/Stop button and File > Start. Errors escape as TAppError.
    void ButtonStartClick();
    void Start1Click();
    void IslemiBaslat();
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
    QString CmdOutputPath;
    // The command line asked for a page archive (".mhtml", ".mht") at
    // CmdOutputPath, whatever the format chosen in the window.
    bool CmdArchive = false;
    bool PrintAllRun = false;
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

    void Chromium1LoadingStateChange(bool isLoading);
    void Chromium1LoadFailed(const QString &error, int httpStatus);
    void Chromium1PageIsFile(const QString &mimeType, const QString &suggestedName, TServedFile *answer);
    void Chromium1ServedFileReady(const QString &path, const QString &error);
    void loadTimedOut();
    void failLoadTimeout();
    void Chromium1LoadingProgressChange(double progress);
    void Chromium1PdfPrintFinished(bool resultOk, const QString &error);
    void Chromium1RenderProcessGone(const QString &reason);
    void Chromium1DevToolsMethodResult(bool success, const QVariantMap &result);
    void Chromium1ArchiveSaved(const QString &error);
    void DevToolsResult(bool success);
    void issueSave(const TCaptureSettings &settings);
    void SaveHTMLToFile(const QString &fileName);
    // Where the "PDF" output of the current page is wanted.
    QString pdfTarget(const TCaptureSettings &settings, const QDateTime &now) const;
    // Puts the "PDF" output's part file, written when written, under its name.
    void placePdf(bool written);
    void rasterise(const TCaptureSettings &settings);
    void rasterised(const TRasterResult &result);
    void abandonPrint();
    void failSave(const QString &text);
    // The entry's page could not be had: no file is written for it.
    void failLoad(const QString &text);
    void kick();
    void entrySaved();
    void setStartButton(TStartButton state);
    void setBusy(bool busy);
    void setStep(TSaveStep step, const QString &panel1);

    TBrowserEngine *FEngine = nullptr;
    TBatchHost *FHost;
    QTimer *TimerStart;
    // The load's time-out, and why the load failed.
    QTimer *FLoadTimer;
    bool FUnattended = false;
    int FFailedEntries = 0;
    int FSavedEntries = 0;
    QString FLoadError;
    // The main frame is loading, as the engine last said.
    bool FEngineLoading = false;
    // The address served a PDF, which is being fetched.
    bool FServedFileWanted = false;
    TSaveStep FStep = TSaveStep::None;
    // The entry whose load was issued, while FStep is LoadIssued.
    QString FLoadIssuedFor;
    TStartButton FButton = TStartButton::Ready;
    TRunEnd FLastEnd = TRunEnd::Stopped;
    bool FFilesMissing = false;
    bool FBusy = false;
    bool FClosing = false;
    // The PDF the page images are drawn from; reused for every entry.
    QPdfDocument *FCtrl;
    TRasteriser *FRasteriser;
    const int FTickMs;
    // The file the outstanding print writes.
    QString FPrintPath;
    // A "PDF" output is printed into a part file and put under its name,
    // wanted with " (n)" when taken, once complete.
    TPartFile FPdfPart;
    QString FPdfWanted;
    TTempPdf FTempPdf;
    // Where the engine writes the archive until it is whole.
    TPartFile FArchivePart;
    bool FPrintOutstanding = false;
    bool FTicking = false;
};
