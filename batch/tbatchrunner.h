#pragma once

#include "batch/batchoptions.h"
#include "batch/batchreport.h"
#include "batch/batchselection.h"
#include "capture/tloadwatcher.h"
#include "capture/tpagepreparation.h"
#include "capture/tpagesaver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;
class QWidget;
class TBrowserEngine;

// Runs a batch without the window: every browser it is given loads one entry
// at a time, and an entry is saved as soon as its page has loaded and its
// delay has passed, so up to one page per browser loads at once while files
// are written. Each entry ends in one report row, written right after its
// files are in place; a page that does not finish within the time-out, or
// whose save fails, is tried again up to the retries, then recorded as
// timeout or failed, and the run goes on.
//
// It loads and saves a page with the window's run's own core (TLoadWatcher,
// TPageSaver) and scripts. It differs by design:
// it runs on timers rather than the window's ticks, so the scripts run once
// after the load and the save is issued once; its files carry the entry's
// number and replace the files of an earlier run, which a resumed run relies
// on, where the window never replaces a PDF or screenshot. Once an entry's
// new files are in place, the files an earlier run left for the same entry in
// the same format (another title, more pages) go: one entry, one set of files.
class TBatchRunner : public QObject {
    Q_OBJECT
public:
    // recorder, when given, archives what the pages send and receive and the
    // files of each entry; the engines are given it for the run's time.
    TBatchRunner(const TBatchOptions &options, QList<TBrowserEngine *> engines,
                 TExchangeRecorder *recorder = nullptr, QObject *parent = nullptr);
    ~TBatchRunner() override;

    // Starts the entries; finished follows.
    void start(const QList<TBatchEntry> &entries, TReportWriter *report);
    // No entry is begun after this; the pages in flight are abandoned and
    // finished follows.
    void stop();

    // Why an engine cannot follow the run's capture options; empty when all can.
    QString refusal() const { return FRefusal; }
    int done() const { return FDone; }
    int failures() const { return FFailures; }

Q_SIGNALS:
    // One line for each entry that ended.
    void entryEnded(const TReportRow &row);
    // Where an entry's time went (--verbose): its number, and each step's milliseconds.
    void entryTraced(const QString &trace);
    // reportError: the report could not be written.
    void finished(const QString &reportError);

private:
    // Refusing: between two slices of lines that are no web addresses.
    // Preparing: the page is asked whether it is ready, and prepared.
    enum class TPhase { Starting, Idle, Refusing, Loading, Preparing, Waiting, Saving };
    struct TSlot {
        // Gone when the run's browsers were closed before the run.
        QPointer<TBrowserEngine> engine;
        std::unique_ptr<QWidget> host;
        TLoadWatcher *watcher = nullptr;
        TPageSaver *saver = nullptr;
        TPagePreparation *preparation = nullptr;
        QTimer *delay = nullptr;
        TPhase phase = TPhase::Starting;
        TBatchEntry entry;
        int attempt = 0;
        int loadsOnPage = 0;
        // The entry's page was asked for (a line that is no web address never is).
        bool begun = false;
        QElapsedTimer clock;
        // When the last attempt's load began: the archive's time of the page.
        QDateTime loadedAt;
        // When each step of the last attempt began, in ms of clock: the
        // load, the page's preparation, the delay, the save; -1 for one not reached.
        qint64 steps[4] = {-1, -1, -1, -1};
    };

    void next(TSlot &slot);
    void begin(TSlot &slot);
    void loaded(TSlot &slot);
    // The page is ready: the link, the scroll, the delay.
    void prepared(TSlot &slot);
    void save(TSlot &slot);
    // The save of the entry in the run's format.
    TSaveRequest saveRequest(const TSlot &slot) const;
    void saved(TSlot &slot, const QStringList &files, const QString &note);
    void failed(TSlot &slot, const QString &status, const QString &error);
    // Writes the entry's row, then goes on with the next entry.
    void record(TSlot &slot, const QString &status, const QStringList &files, const QString &error);
    void writeRow(TSlot &slot, const QString &status, const QStringList &files, const QString &error);
    // Notes the start of a step of the entry's attempt.
    static void mark(TSlot &slot, int step) { slot.steps[step] = slot.clock.elapsed(); }
    QString trace(const TSlot &slot) const;
    QString stemOf(const TSlot &slot) const;
    void finishIfIdle();

    TBatchOptions FOptions;
    TEarlierFiles FEarlier;
    QList<TSlot *> FSlots;
    QList<TBatchEntry> FEntries;
    qsizetype FNext = 0;
    TReportWriter *FReport = nullptr;
    TExchangeRecorder *FRecorder = nullptr;
    QString FReportError;
    int FDone = 0;
    int FFailures = 0;
    bool FStopping = false;
    QString FRefusal;
    bool FFinished = false;
};
