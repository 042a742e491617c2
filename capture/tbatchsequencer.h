#pragma once

#include "app/partfile.h"
#include "capture/outputnaming.h"
#include "capture/rasteriser.h"
#include "capture/temppdf.h"

#include <QObject>
#include <QString>

class QPdfDocument;
class QTimer;
class TBrowserEngine;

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

// What a batch run needs from the window that hosts it.
class TBatchHost {
public:
    virtual ~TBatchHost() = default;
    virtual int entryCount() const = 0;
    virtual QString entryAt(int index) const = 0;
    virtual TCaptureSettings captureSettings() const = 0;
    virtual QString dataFolder() const = 0;
    // Shows a status panel's text; the sequencer keeps the texts of panels 0 and 1.
    virtual void showPanel(int panel, const QString &text) = 0;
    // Asks the engine for a screenshot of the visible area; the answer sets PageSaved or StopRequested.
    virtual void requestScreenshot() = 0;
    // A modal error box, or where nobody watches (a command-line run) a line on stderr.
    virtual void showErrorBox(const QString &title, const QString &text) = 0;
    // The free-message panel; writes nothing while the window closes.
    virtual void showStatusText(const QString &text) = 0;
    virtual void showStartButton(const QString &caption, int imageIndex, bool enabled) = 0;
    virtual void beep() = 0;
    virtual void setBusyCursor(bool busy) = 0;
    virtual void focusList() = 0;
    virtual bool closing() const = 0;
    // File > Exit: closes the window, which ends the program.
    virtual void exitApplication() = 0;
};

// The number with the locale's thousands separators.
QString FormatCount(qint64 n);

// The batch run: one step per tick of TimerStart, driven by flags that the
// engine's events set. One run at a time.
class TBatchSequencer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kSaveWaitLimit = 30;
    static constexpr int kImageReady = 47;
    static constexpr int kImageStop = 52;
    static constexpr int kImageStopping = 53;
    static inline const QString kPrintTimeout =
        QStringLiteral("Failed: the page did not finish printing within 30 s");

    TBatchSequencer(TBrowserEngine *engine, TBatchHost *host, int tickMs = kTickMs,
                    QObject *parent = nullptr);

    // The Start/Stop button and File > Start. Errors escape as TAppError.
    void ButtonStartClick();
    void Start1Click();
    void IslemiBaslat();
    void IslemiBitir(const QString &statustext);
    void TimerStartTimer();
    // The window is closing: a document being rasterised stops after its current page.
    void CloseRequested();
    // The window has closed: an output still unfinished is removed, since the
    // process may end without tearing anything down.
    void DropUnfinishedOutput();

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);
    const QString &startCaption() const { return FStartCaption; }
    bool running() const;
    // The end text of the last run: "Completed", "Stopped", or empty before any.
    const QString &lastEnd() const { return FLastEnd; }
    // Some entry of the last run was counted as saved without its files.
    bool filesMissing() const { return FFilesMissing; }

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
    bool PrintAllRun = false;

private:
    void Chromium1LoadingStateChange(bool isLoading);
    void Chromium1LoadingProgressChange(double progress);
    void Chromium1PdfPrintFinished(bool resultOk, const QString &error);
    void Chromium1RenderProcessGone(const QString &reason);
    void issueSave(const TCaptureSettings &settings);
    void SaveHTMLToFile(const QString &fileName);
    void rasterise(const TCaptureSettings &settings);
    void rasterised(const TRasterResult &result);
    void abandonPrint();
    void failSave(const QString &text);
    void setStartButton(const QString &caption, int imageIndex, bool enabled);

    TBrowserEngine *FEngine;
    TBatchHost *FHost;
    QTimer *TimerStart;
    QString FPanels[2];
    QString FStartCaption = QStringLiteral("Start");
    QString FLastEnd;
    bool FFilesMissing = false;
    // The PDF the page images are drawn from; reused for every entry.
    QPdfDocument *FCtrl;
    TRasteriser *FRasteriser;
    // The file the outstanding print writes.
    QString FPrintPath;
    // A "PDF" output is printed into a part file and put under its name,
    // wanted with " (n)" when taken, once complete.
    TPartFile FPdfPart;
    QString FPdfWanted;
    TTempPdf FTempPdf;
    bool FPrintOutstanding = false;
    bool FTicking = false;
};
