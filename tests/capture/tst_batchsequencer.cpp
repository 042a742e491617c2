/*
 * Takes a TBatchSequencer through whole runs without a browser. TRun joins the pieces: TFakeEngine
 * plays the browser and records loads, prints and scripts, THost supplies the list and the
 * settings, and TShown keeps what the sequencer's signals report. A test first sets how the engine
 * and the host behave, then calls ButtonStartClick, which starts a run and, while one is on, asks
 * it to stop. The run moves on engine signals and timer ticks, so the test must let the event loop
 * turn, mostly with QTRY macros, before it reads the panels, the files and the engine's records.
 */
#include "app/apperror.h"
#include "capture/pagescripts.h"
#include "capture/tbatchsequencer.h"
#include "capture/temppdf.h"
#include "testfiles.h"
#include "tfakeengine.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window as the run sees it: the list and the settings.
class THost : public TBatchHost {
public:
    // Open to the tests, which also change the list in the middle of a run.
    QStringList entries;
    TCaptureSettings settings;
    QString folder;

    // Counted at each call, so a list that has become shorter shows at once.
    int entryCount() const override { return int(entries.size()); }
    // at() needs an index below entryCount(), so whoever asks has to compare with the count first
    // when the list may have shrunk.
    QString entryAt(int index) const override { return entries.at(index); }
    // Hands out a copy of the present settings: a change made by a test is seen at the next call
    // and not in copies taken before.
    TCaptureSettings captureSettings() const override { return settings; }
    // Ends in a slash, because file names such as temp.pdf are simply appended to it.
    QString dataFolder() const override { return folder; }
};

// What the run reports, recorded instead of shown.
struct TShown {
    // Panels 0 and 1 come from PanelTextChanged, 0 for the state of the run and 1 for the step
    // being done. Panel 2 is filled from Failed.
    QString panels[3];
    // The panels keep only their last text. A text such as " Loading... 50%" is replaced before a
    // polling check could see it, so the histories keep them all.
    QStringList panel0History;
    QStringList panel1History;
    TStartButton button = TStartButton::Ready;
    // Counts refused starts and ended runs alike. A run that was accepted and has ended therefore
    // stands at 1.
    int beeps = 0;
    bool busy = false;
    // A list and not just the last value, so that a run which reported its end twice would be
    // noticed.
    QList<TRunEnd> ends;
    QStringList errorBoxes;

    // Has to be called before the first start, or early texts are missed. The connections hold
    // this object's address, so it must stay where it is while signals can come.
    void attach(TBatchSequencer &run) {
        QObject::connect(&run, &TBatchSequencer::PanelTextChanged, &run,
                         [this](int panel, const QString &text) {
                             // The text is stored before it goes into the history. Any panel other
                             // than 0 is added to the second history, which is right as long as
                             // the signal is used for panels 0 and 1.
                             panels[panel] = text;
                             (panel == 0 ? panel0History : panel1History).append(text);
                         });
        QObject::connect(&run, &TBatchSequencer::Failed, &run,
                         [this](const QString &text) { panels[2] = text; });
        QObject::connect(&run, &TBatchSequencer::StartButtonChanged, &run,
                         [this](TStartButton state) { button = state; });
        QObject::connect(&run, &TBatchSequencer::BusyChanged, &run, [this](bool on) { busy = on; });
        QObject::connect(&run, &TBatchSequencer::StartRefused, &run, [this] { ++beeps; });
        QObject::connect(&run, &TBatchSequencer::RunEnded, &run, [this](TRunEnd end) {
            ++beeps;
            ends.append(end);
        });
        QObject::connect(
            &run, &TBatchSequencer::ErrorReported, &run,
            [this](const QString &title, const QString &text) { errorBoxes.append(title + u'|' + text); });
    }
};

// One sequencer with all it needs. The order of the members counts: they are built from top to
// bottom, so engine and host exist before the sequencer that takes their addresses, and are
// destroyed only after it.
struct TRun {
    QWidget hostWidget;
    QTemporaryDir dir;
    TFakeEngine engine;
    THost host;
    TBatchSequencer sequencer;
    TShown shown;

    // The delay is counted in ticks and the ticks last 1 ms here, so a run takes moments. A test
    // that wants to rule ticks out passes a very long tickMs.
    explicit TRun(const QStringList &entries, int delay = 1, int tickMs = 1)
        : sequencer(&engine, &host, tickMs) {
        // Filled in after the sequencer has been built, which therefore meets the list and the
        // settings only once it asks the host for them.
        host.entries = entries;
        host.settings.delay = delay;
        host.settings.destination = dir.filePath(u"out"_s);
        host.folder = dir.path() + u'/';
        shown.attach(sequencer);
        // Comes last, when the signals are already being recorded.
        engine.CreateBrowser(&hostWidget);
    }
    // The path of a file in the destination; it creates neither the file nor the folder.
    QString out(const QString &name) const { return dir.filePath(u"out/"_s) + name; }
    // The button is Ready before the first start too, so on its own it would call a run finished
    // that has not begun. The text in panel 0 tells the two apart. A test that starts a second run
    // has to clear that panel first.
    bool finished() const { return shown.button == TStartButton::Ready && !shown.panels[0].isEmpty(); }
    // The destination's files, hidden ones included, sorted.
    QStringList files() const {
        // A destination that was not created gives an empty list, the same as an empty one.
        return QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

// Every slot builds a TRun of its own, so the runs share neither folder nor engine. Tests about a
// stop click the same button a second time.
class TestBatchSequencer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneEntryCompletes();
    void everyEntryGetsItsPdfNamedByTitle();
    void countsUseThousandsSeparators();
    void delayTicksComeBeforeTheSave();
    void stepsAreTakenWithoutWaitingForATick_data();
    void stepsAreTakenWithoutWaitingForATick();
    void printOptionsAreReadAtEveryPrint();
    void pageScriptsRunOnDelayTicks_data();
    void pageScriptsRunOnDelayTicks();
    void sameAddressTwiceLoadsTwice();
    void stopWhileLoading();
    void stopWhileSavingLastEntryCompletes();
    void printThatNeverAnswersIsGivenUp();
    void htmlRunKeepsOnlyTempPdf_data();
    void htmlRunKeepsOnlyTempPdf();
    void stopDuringRasterisingStopsWithinOnePage();
    void failedPrintStopsTheRun();
    void unattendedRunSavesNoFailedPage_data();
    void unattendedRunSavesNoFailedPage();
    void servedPdfIsTakenOnlyWherePagesCanBeMade_data();
    void servedPdfIsTakenOnlyWherePagesCanBeMade();
    void windowRunPassesOverFailedLoads_data();
    void windowRunPassesOverFailedLoads();
    void runAfterAStopStartsAfresh_data();
    void runAfterAStopStartsAfresh();
    void unattendedLoadTimesOut();
    void unattendedSaveWaitsForANavigation();
    void unattendedEndlessNavigationTimesOut();
    void rendererCrashStopsTheRun();
    void removedEntryEndsTheRun();
    void refusedStarts_data();
    void refusedStarts();
    void runEndsWithItsKind();
};

void TestBatchSequencer::oneEntryCompletes() {
    TRun run({u"https://a.test/"_s});
    run.engine.titles[u"https://a.test/"_s] = u"Page A"_s;
    run.sequencer.ButtonStartClick();
    // Read straight after the click, before the event loop has turned: the button and the busy
    // state change within the call.
    QCOMPARE(run.shown.button, TStartButton::Stop);
    QVERIFY(run.shown.busy);
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    QCOMPARE(run.shown.panels[1], QString());
    QCOMPARE(run.shown.button, TStartButton::Ready);
    QVERIFY(!run.shown.busy);
    QCOMPARE(run.shown.beeps, 1);
    QVERIFY(run.shown.panel0History.contains(u" Loaded"_s));
    // Looked up in the history, since the panel has moved on by now.
    QVERIFY(run.shown.panel0History.contains(u" Loading... 50%"_s));
    // The full order of the steps. The empty text at the end shows that the step is cleared when
    // the run is over.
    QCOMPARE(run.shown.panel1History,
             (QStringList{u"Processing https://a.test/..."_s, u"Saving File..."_s, QString()}));
    // Printed into a hidden part file, then put under its name.
    QCOMPARE(run.engine.prints.size(), 1);
    QVERIFY2(run.engine.prints.first().startsWith(run.out(u".glintpage-"_s)),
             qPrintable(run.engine.prints.first()));
    QCOMPARE(run.files(), QStringList{u"Page A.pdf"_s});
    QCOMPARE(readAll(run.out(u"Page A.pdf"_s)), QByteArray("%PDF-1.4 fake\n"));
}

void TestBatchSequencer::everyEntryGetsItsPdfNamedByTitle() {
    TRun run({u"a"_s, u"b"_s, u"c"_s});
    // The slash cannot stand in a file name and becomes a space. A title of nothing but spaces
    // gives NoName. Two entries share one title, and the file made below has that name already.
    run.engine.titles = {{u"a"_s, u"Same/Title"_s}, {u"b"_s, u"Same/Title"_s}, {u"c"_s, u"   "_s}};
    QDir().mkpath(run.out(QString()));
    QFile existing(run.out(u"Same Title.pdf"_s));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    // The name is taken from the start, so the first entry gets (2) and the second (3). The plain
    // name is sorted last, because a space comes before a dot.
    QCOMPARE(run.files(), (QStringList{u"NoName.pdf"_s, u"Same Title (2).pdf"_s, u"Same Title (3).pdf"_s,
                                       u"Same Title.pdf"_s}));
    // The file that was there first is still empty, so it was not written over.
    QCOMPARE(readAll(run.out(u"Same Title.pdf"_s)), QByteArray());
    // With more than one entry the text carries the position and the total.
    QVERIFY(run.shown.panel0History.contains(u" Loaded (2 / 3)"_s));
}

void TestBatchSequencer::countsUseThousandsSeparators() {
    // The default locale belongs to the whole process, so it is set back at the end for the tests
    // that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = QLocale(QLocale::German, QLocale::Germany).toString(1234567);
    QCOMPARE(german, u"1.234.567"_s);
    // Asks only that the number grew beyond its 7 digits, that is, that it has separators, and not
    // which ones.
    QVERIFY(FormatCount(1234567).size() > 7);
    QCOMPARE(FormatCount(12), u"12"_s);
    QLocale::setDefault(QLocale::system());
}

void TestBatchSequencer::delayTicksComeBeforeTheSave() {
    TRun run({u"a"_s}, 3);
    // The run then stays in the save of its only entry, and the count of delay ticks can be read
    // in peace.
    run.engine.printNeverAnswers = true;
    run.sequencer.ButtonStartClick();
    QTRY_COMPARE(run.sequencer.PageLoaded, true);
    // Three delay ticks, then the save on the next one.
    QTRY_COMPARE(run.engine.prints.size(), 1);
    // The delay was 3: the counter stands at 3 when the print is asked for and goes no further.
    QCOMPARE(run.sequencer.DelayTicks, 3);
    // The print will not answer, so the stop is what ends the run.
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
}

// One row for each way of saving. The visible area is saved as a.png although the format says PDF,
// and page images carry the page number in six digits.
void TestBatchSequencer::stepsAreTakenWithoutWaitingForATick_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("visibleAreaOnly");
    QTest::addColumn<QString>("file");
    QTest::newRow("PDF") << u"PDF"_s << false << u"a.pdf"_s;
    QTest::newRow("page images") << u"PNG"_s << false << u"a-000001.png"_s;
    QTest::newRow("page source") << u"HTML"_s << false << u"a.html"_s;
    QTest::newRow("visible area") << u"PDF"_s << true << u"a.png"_s;
}

void TestBatchSequencer::stepsAreTakenWithoutWaitingForATick() {
    QFETCH(QString, format);
    QFETCH(bool, visibleAreaOnly);
    QFETCH(QString, file);
    // A tick longer than any test: with no delay asked, the entry is loaded,
    // saved and the run ended by the events themselves.
    TRun run({u"a"_s, u"a"_s}, 0, 3600 * 1000);
    // The settings are made before the click; nothing has read them up to here.
    run.host.settings.format = format;
    run.host.settings.visibleAreaOnly = visibleAreaOnly;
    run.engine.pdfPages = 1;
    // The bytes the engine hands over as the picture of the visible area; the other rows have no
    // use for them.
    run.engine.screenshotPng = "\x89PNG"_ba;
    run.sequencer.ButtonStartClick();
    // The limit of 30 s is far below the tick of 3600 * 1000 ms, one hour, so a step that waited
    // for a tick would fail here.
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 30000);
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    // Both entries were loaded, so going on to the next entry needs no tick either.
    QCOMPARE(run.engine.loads, (QStringList{u"a"_s, u"a"_s}));
    QVERIFY2(run.files().contains(file), qPrintable(run.files().join(u", "_s)));
}

void TestBatchSequencer::printOptionsAreReadAtEveryPrint() {
    TRun run({u"a"_s, u"b"_s});
    run.host.settings.landscape = true;
    run.host.settings.printBackground = false;
    // Changed as the first print ends, before the run can move on to the
    // second entry, however fast or slow the machine.
    QObject::connect(&run.engine, &TBrowserEngine::PdfPrintFinished, &run.engine, [&run] {
        // Both options are turned over, so settings kept from the start of the run would show in
        // the second print.
        run.host.settings.landscape = false;
        run.host.settings.printBackground = true;
    });
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    // Each text is landscape and then background, 1 for on: the first print has only landscape,
    // the second only the background.
    QCOMPARE(run.engine.printOptions, (QStringList{u"1,0"_s, u"0,1"_s}));
}

void TestBatchSequencer::pageScriptsRunOnDelayTicks_data() {
    QTest::addColumn<bool>("autoClick");
    QTest::addColumn<bool>("scroll");
    QTest::addColumn<bool>("visibleAreaOnly");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("scrolls");
    // A click is made on each of the 3 delay ticks, the scroll just once. Where only the visible
    // area is saved the scroll is left out.
    QTest::newRow("both, delay 3") << true << true << false << 3 << 1;
    QTest::newRow("scroll only") << false << true << false << 0 << 1;
    QTest::newRow("visible area: no scroll") << true << true << true << 3 << 0;
    QTest::newRow("neither") << false << false << false << 0 << 0;
}

void TestBatchSequencer::pageScriptsRunOnDelayTicks() {
    QFETCH(bool, autoClick);
    QFETCH(bool, scroll);
    QFETCH(bool, visibleAreaOnly);
    QFETCH(int, clicks);
    QFETCH(int, scrolls);
    TRun run({u"a"_s}, 3);
    run.engine.printNeverAnswers = true;
    run.host.settings.autoClick = autoClick;
    // The quotes in the text have to come through the making of the script; the test looks for
    // exactly the script that AutoClickScript gives for this text.
    run.host.settings.clickText = u"Read \"more\""_s;
    run.host.settings.scrollToEnd = scroll;
    run.host.settings.visibleAreaOnly = visibleAreaOnly;
    run.engine.pdfPages = 1;
    run.engine.CreateBrowser(&run.hostWidget);
    run.sequencer.ButtonStartClick();
    // The save has begun once there is either a print or, for the visible area, a DevTools call.
    // The delay ticks are over by then, so the scripts can be counted.
    QTRY_VERIFY(run.engine.prints.size() + run.engine.devToolsCalls == 1);
    QCOMPARE(run.engine.scripts.count(AutoClickScript(u"Read \"more\""_s)), clicks);
    QCOMPARE(run.engine.scripts.count(ScrollScript()), scrolls);
    // No other script may have run. With 3 clicks and 1 scroll the order is click, scroll, click,
    // click, which puts the scroll at position 1.
    QCOMPARE(run.engine.scripts.size(), clicks + scrolls);
    // The scroll comes after the click, on the first delay tick.
    if (clicks && scrolls)
        QCOMPARE(run.engine.scripts.at(1), ScrollScript());
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
}

// An entry equal to the one before it is not taken as loaded already. Each gets its own load and
// its own print.
void TestBatchSequencer::sameAddressTwiceLoadsTwice() {
    TRun run({u"a"_s, u"a"_s});
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.engine.loads, (QStringList{u"a"_s, u"a"_s}));
    QCOMPARE(run.engine.prints.size(), 2);
}

void TestBatchSequencer::stopWhileLoading() {
    TRun run({u"slow"_s, u"b"_s});
    run.engine.neverFinishLoading = {u"slow"_s};
    run.sequencer.ButtonStartClick();
    // Waits until the load is under way; a stop before that would test something else.
    QTRY_COMPARE(run.engine.loads.size(), 1);
    run.sequencer.ButtonStartClick();
    // The click only asks for the stop, so the button says Stopping at once, while the end comes
    // later through the event loop.
    QCOMPARE(run.shown.button, TStartButton::Stopping);
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    QCOMPARE(run.shown.beeps, 1);
    QVERIFY(run.engine.prints.isEmpty());
    // The request still stands after the run has ended, and the next start has to begin without
    // it.
    QVERIFY(run.sequencer.StopRequested);
}

// A stop asked for during the last save is decided by which comes first, the print's answer or the
// next tick. Both cases are played through.
void TestBatchSequencer::stopWhileSavingLastEntryCompletes() {
    TRun run({u"a"_s});
    run.engine.printNeverAnswers = true;
    run.sequencer.ButtonStartClick();
    QTRY_COMPARE(run.shown.panels[1], u"Saving File..."_s);
    // No event is handled between this click and the answer sent below, so no tick can come
    // between them.
    run.sequencer.ButtonStartClick();
    QCOMPARE(run.shown.button, TStartButton::Stopping);
    // The save reports back before the next tick: the run completes.
    Q_EMIT run.engine.PdfPrintFinished(true, QString());
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Completed"_s);

    // Without an answer by the next tick, the stop wins.
    TRun unanswered({u"a"_s});
    unanswered.engine.printNeverAnswers = true;
    unanswered.sequencer.ButtonStartClick();
    QTRY_COMPARE(unanswered.shown.panels[1], u"Saving File..."_s);
    unanswered.sequencer.ButtonStartClick();
    QTRY_VERIFY(unanswered.finished());
    QCOMPARE(unanswered.shown.panels[0], u" Stopped"_s);
}

void TestBatchSequencer::printThatNeverAnswersIsGivenUp() {
    TRun run({u"a"_s, u"b"_s});
    run.engine.printNeverAnswers = true;
    // Read when the step is shown: the next tick starts counting afresh.
    int ticksWhenFailed = -1;
    QObject::connect(&run.sequencer, &TBatchSequencer::PanelTextChanged, &run.sequencer,
                     [&](int panel, const QString &text) {
                         if (panel == 1 && text == u"Saving Failed!"_s)
                             ticksWhenFailed = run.sequencer.SaveWaitTicks;
                     });
    run.sequencer.ButtonStartClick();
    // Hundreds of ticks: a ceiling no busy machine reaches, not the time they take.
    QTRY_VERIFY_WITH_TIMEOUT(run.shown.panel1History.contains(u"Saving Failed!"_s), 120000);
    // The wait is given up at the first tick beyond the limit, not on reaching it.
    QCOMPARE(ticksWhenFailed, TBatchSequencer::kPrintWaitLimit + 1);
    // The engine takes no second print while one is outstanding: the page is
    // given up and the run stops, saying why.
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    QCOMPARE(run.shown.panels[2], TBatchSequencer::kPrintTimeout);
    QCOMPARE(run.engine.prints.size(), 1);
    // The engine was told once that nobody waits for this print any more.
    QCOMPARE(run.engine.abandonedPrints, 1);
    QCOMPARE(run.engine.loads, QStringList{u"a"_s});
    // Nothing half-made is left in the destination.
    QCOMPARE(run.files(), QStringList());
}

// The second row has another holder on temp.pdf, so the run must make do with a different
// temporary file.
void TestBatchSequencer::htmlRunKeepsOnlyTempPdf_data() {
    QTest::addColumn<bool>("heldByAnotherCopy");
    QTest::newRow("temp.pdf free") << false;
    QTest::newRow("temp.pdf held by another copy") << true;
}

void TestBatchSequencer::htmlRunKeepsOnlyTempPdf() {
    QFETCH(bool, heldByAnotherCopy);
    TRun run({u"a"_s});
    run.host.settings.format = u"HTML"_s;
    // Lives until the end of the test, so the hold lasts through the whole run and the checks
    // after it.
    TTempPdf other;
    if (heldByAnotherCopy)
        QCOMPARE(other.acquire(run.host.folder), run.host.folder + u"temp.pdf"_s);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    QCOMPARE(run.files(), QStringList{u"a.html"_s});
    // A UTF-8 byte order mark comes before the source the engine gave.
    QCOMPARE(readAll(run.out(u"a.html"_s)), QByteArray("\xEF\xBB\xBF<html></html>"));
    // In both rows exactly one file is left. When temp.pdf is free it is the run's own; when it is
    // held it is the other holder's, and the file the run used in its place has to be gone.
    QCOMPARE(QDir(run.host.folder).entryList({u"temp*.pdf"_s}, QDir::Files), QStringList{u"temp.pdf"_s});
}

void TestBatchSequencer::stopDuringRasterisingStopsWithinOnePage() {
    TRun run({u"a"_s});
    run.host.settings.format = u"PNG"_s;
    // Enough pages for the stop to arrive while some are still to be drawn.
    run.engine.pdfPages = 60;
    run.sequencer.ButtonStartClick();
    // The first page file shows that the document is being rasterised.
    QTRY_VERIFY_WITH_TIMEOUT(run.files().contains(u"a-000001.png"_s), 30000);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    const QStringList files = run.files();
    // Fewer than 60 files means that the stop was heeded between pages. Those already finished
    // stay where they are.
    QVERIFY2(files.size() < 60, qPrintable(files.join(u", "_s)));
    // A page that was being written when the stop came leaves no part file behind.
    QCOMPARE(files.filter(u".part"_s), QStringList());
    // Unlike a completed HTML run, which leaves temp.pdf, a stopped one takes it away.
    QVERIFY(!QFile::exists(run.host.folder + u"temp.pdf"_s));
}

// An error from the print ends the run even with entries left: b is not loaded, and no file
// appears under the name of a.
void TestBatchSequencer::failedPrintStopsTheRun() {
    TRun run({u"a"_s, u"b"_s});
    run.engine.printFails = true;
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    QVERIFY2(run.shown.panels[2].startsWith(u"Failed: "_s), qPrintable(run.shown.panels[2]));
    QCOMPARE(run.engine.loads, QStringList{u"a"_s});
    QVERIFY(!QFile::exists(run.out(u"a.pdf"_s)));
}

void TestBatchSequencer::unattendedRunSavesNoFailedPage_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("reason");
    // Status 0 means that no HTTP answer came at all, so the reason is the network error alone.
    QTest::newRow("refused") << 0 << u"net::ERR_CONNECTION_REFUSED"_s;
    QTest::newRow("HTTP error") << 404 << u"HTTP 404 net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s;
}

void TestBatchSequencer::unattendedRunSavesNoFailedPage() {
    QFETCH(int, httpStatus);
    QFETCH(QString, reason);
    TRun run({u"a"_s, u"b"_s});
    // With an HTTP status the engine hands over the text of an error page. That text must not turn
    // up in the reason, which is made from the status instead.
    run.engine.failedLoads[u"a"_s] = {httpStatus ? u"<p>template</p>"_s : reason, httpStatus};
    // Makes the run unattended, with 60000 ms for a load, so the time-out plays no part in this
    // test.
    run.sequencer.setUnattended(60000);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    QCOMPARE(run.shown.panels[2], u"Failed: a could not be loaded: "_s + reason);
    QCOMPARE(run.engine.prints, QStringList());
    // An unattended run ends at the first entry that fails; b is not tried.
    QCOMPARE(run.engine.loads, QStringList{u"a"_s});
}

// A PDF can be kept as it is or drawn as page images, but it has no page source to save and cannot
// become a page archive.
void TestBatchSequencer::servedPdfIsTakenOnlyWherePagesCanBeMade_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("taken");
    QTest::newRow("PDF") << u"PDF"_s << false << true;
    QTest::newRow("page images") << u"PNG"_s << false << true;
    QTest::newRow("page source") << u"HTML"_s << false << false;
    QTest::newRow("page archive, whatever the format") << u"PDF"_s << true << false;
}

void TestBatchSequencer::servedPdfIsTakenOnlyWherePagesCanBeMade() {
    QFETCH(QString, format);
    QFETCH(bool, archive);
    QFETCH(bool, taken);
    TRun run({u"doc"_s});
    // The load stays open, so the test itself can play the moment at which the engine finds a file
    // in place of a page.
    run.engine.neverFinishLoading = {u"doc"_s};
    run.host.settings.format = format;
    run.sequencer.setUnattended(60000);
    // The command line asks for an archive, whatever the format chosen.
    run.sequencer.IslemiBaslat({archive ? TRunMode::CommandLine : TRunMode::Window,
                                archive ? run.out(u"doc.mhtml"_s) : QString(), archive});
    QTRY_COMPARE(run.engine.loads.size(), 1);
    // Starts with a value that neither kind of row expects, so a question nobody answered fails
    // the test.
    TServedFile answer = TServedFile::Download;
    // The answer is written through the pointer to the local variable, so it has to be there by
    // the time the signal returns.
    Q_EMIT run.engine.PageIsFile(u"application/pdf"_s, u"doc.pdf"_s, &answer);
    QCOMPARE(answer, taken ? TServedFile::Take : TServedFile::Refuse);
    // The load would not end by itself, so the run is ended by hand before its objects go.
    run.sequencer.IslemiBitir(u"Stopped"_s);
    QTRY_VERIFY(run.finished());
}

// A run from the window goes on after an entry that failed, where an unattended run stops. The row
// with an empty error stands for a page that does not finish loading.
void TestBatchSequencer::windowRunPassesOverFailedLoads_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused") << u"net::ERR_CONNECTION_REFUSED"_s << 0
                             << u"Failed: b could not be loaded: net::ERR_CONNECTION_REFUSED"_s;
    QTest::newRow("HTTP error")
        << u"<p>template</p>"_s << 404
        << u"Failed: b could not be loaded: HTTP 404 net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s;
    QTest::newRow("never loads") << QString() << 0
                                 << u"Failed: the page did not finish loading within 0.2 s"_s;
}

void TestBatchSequencer::windowRunPassesOverFailedLoads() {
    QFETCH(QString, error);
    QFETCH(int, httpStatus);
    QFETCH(QString, reason);
    TRun run({u"a"_s, u"b"_s, u"c"_s});
    if (error.isEmpty())
        run.engine.neverFinishLoading = {u"b"_s};
    else
        run.engine.failedLoads[u"b"_s] = {error, httpStatus};
    // 200 ms, which the message gives as 0.2 s.
    run.sequencer.setLoadTimeout(200);
    // Set up before the start, since a spy sees only what is sent after it was made.
    QSignalSpy failed(&run.sequencer, &TBatchSequencer::EntryFailed);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 30000);
    // A failed entry changes the closing text but not the kind of end, which stays Completed.
    QCOMPARE(run.shown.panels[0], u" Completed: 2 saved, 1 failed"_s);
    QCOMPARE(run.shown.panels[2], reason);
    QCOMPARE(failed.size(), 1);
    // The index counts from 0, so 1 is b, the second of the three.
    QCOMPARE(failed.first().at(0).toInt(), 1);
    QCOMPARE(failed.first().at(1).toString(), reason);
    QCOMPARE(run.engine.loads, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // Nothing of the failed entry is written: no file, and not even a print.
    QCOMPARE(run.engine.prints.size(), 2);
    QCOMPARE(run.files(), (QStringList{u"a.pdf"_s, u"c.pdf"_s}));
    QCOMPARE(run.sequencer.failedEntries(), 1);
    QCOMPARE(run.sequencer.lastEnd(), TRunEnd::Completed);
    // Outside a run the browser's loads are no entries of a list.
    run.engine.LoadURL(u"d"_s);
    QTRY_COMPARE(run.shown.panels[0], u" Loaded"_s);
}

// The same address is tried as well, because a sequencer that remembered the stopped load might
// take it for done.
void TestBatchSequencer::runAfterAStopStartsAfresh_data() {
    QTest::addColumn<QString>("next");
    QTest::newRow("the same address") << u"slow"_s;
    QTest::newRow("another address") << u"b"_s;
}

void TestBatchSequencer::runAfterAStopStartsAfresh() {
    QFETCH(QString, next);
    TRun run({u"slow"_s});
    run.engine.neverFinishLoading = {u"slow"_s};
    run.sequencer.ButtonStartClick();
    QTRY_COMPARE(run.engine.loads.size(), 1);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    // The stopped load ends only after the stop; the next run loads its own.
    run.engine.neverFinishLoading.clear();
    // The engine reports the end of the old load while no run is on. It must not count as a load
    // of the next run.
    Q_EMIT run.engine.LoadingStateChange(false);
    run.host.entries = {next};
    // Still says " Stopped" from the first run, which would let finished() hold before the second
    // run has ended.
    run.shown.panels[0].clear();
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    // The second run makes a load of its own even when the address is the same.
    QCOMPARE(run.engine.loads, (QStringList{u"slow"_s, next}));
    QCOMPARE(run.files(), QStringList{next + u".pdf"_s});
}

void TestBatchSequencer::unattendedLoadTimesOut() {
    TRun run({u"slow"_s});
    run.engine.neverFinishLoading = {u"slow"_s};
    // The limit is in milliseconds: 200 appears in the message as 0.2 s.
    run.sequencer.setUnattended(200);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 30000);
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    QCOMPARE(run.shown.panels[2], u"Failed: the page did not finish loading within 0.2 s"_s);
    QCOMPARE(run.engine.prints, QStringList());
}

namespace {

// The page starts a navigation of its own as soon as it has loaded.
void navigateOnceLoaded(TRun &run) {
    // Serves as the context of the connection. Deleting it at the first LoadFinished cuts the
    // connection, so later loads start no further navigation. As a child of the engine it goes
    // with the engine if no load finishes.
    auto *once = new QObject(&run.engine);
    QObject::connect(&run.sequencer, &TBatchSequencer::LoadFinished, once, [&run, once] {
        delete once;
        Q_EMIT run.engine.LoadingStateChange(true);
    });
}

} // namespace

void TestBatchSequencer::unattendedSaveWaitsForANavigation() {
    TRun run({u"a"_s}, 1);
    run.sequencer.setUnattended(60000);
    navigateOnceLoaded(run);
    run.sequencer.ButtonStartClick();
    // Nothing is printed half-way through the navigation, however many
    // ticks pass; once it has ended the page is saved.
    QTRY_COMPARE(run.sequencer.DelayTicks, 1);
    // With ticks of 1 ms this is room for many, each of which would be a chance to print too
    // early.
    QTest::qWait(50);
    QCOMPARE(run.engine.prints, QStringList());
    // The navigation ends, and only now may the page be saved, once.
    Q_EMIT run.engine.LoadingStateChange(false);
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    QCOMPARE(run.engine.prints.size(), 1);
}

void TestBatchSequencer::unattendedEndlessNavigationTimesOut() {
    TRun run({u"a"_s}, 1);
    // The page did finish its first load. The 300 ms must therefore also cover the navigation it
    // started afterwards, or the run would wait without end.
    run.sequencer.setUnattended(300);
    navigateOnceLoaded(run);
    run.sequencer.ButtonStartClick();
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 30000);
    QCOMPARE(run.shown.panels[2], u"Failed: the page did not finish loading within 0.3 s"_s);
    QCOMPARE(run.engine.prints, QStringList());
}

void TestBatchSequencer::rendererCrashStopsTheRun() {
    TRun run({u"slow"_s});
    run.engine.neverFinishLoading = {u"slow"_s};
    run.sequencer.ButtonStartClick();
    QTRY_COMPARE(run.engine.loads.size(), 1);
    // The load can no longer finish, so the run ends at this signal. The word given here is built
    // into the message.
    Q_EMIT run.engine.RenderProcessGone(u"crashed"_s);
    QTRY_VERIFY(run.finished());
    QCOMPARE(run.shown.panels[0], u" Stopped"_s);
    QCOMPARE(run.shown.panels[2], u"Failed: the page's renderer process crashed"_s);
}

void TestBatchSequencer::removedEntryEndsTheRun() {
    TRun run({u"a"_s, u"b"_s, u"c"_s});
    run.engine.printNeverAnswers = true;
    run.sequencer.ButtonStartClick();
    QTRY_COMPARE(run.engine.prints.size(), 1);
    // The list shrinks from three entries to one while the print of a is still out.
    run.host.entries = {u"a"_s};
    // Put back before the answer, so that a further print, if one were asked for, would not hang
    // and hide the mistake.
    run.engine.printNeverAnswers = false;
    Q_EMIT run.engine.PdfPrintFinished(true, QString());
    QTRY_VERIFY(run.finished());
    // The save of the last remaining entry counts: the run completes.
    QCOMPARE(run.shown.panels[0], u" Completed"_s);

    // The other case: the entry that is being loaded goes itself. Its load does not end, so the
    // sequencer has to notice the shorter list on its own, and as nothing was saved for that entry
    // the run counts as stopped.
    TRun shrinking({u"a"_s, u"b"_s});
    shrinking.engine.neverFinishLoading = {u"b"_s};
    shrinking.sequencer.ButtonStartClick();
    QTRY_COMPARE(shrinking.engine.loads.size(), 2);
    shrinking.host.entries.clear();
    QTRY_VERIFY(shrinking.finished());
    QCOMPARE(shrinking.shown.panels[0], u" Stopped"_s);
}

void TestBatchSequencer::refusedStarts_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("visibleAreaOnly");
    // An empty error means that the start is refused with a beep alone; otherwise it is a piece of
    // the message of the exception.
    QTest::addColumn<QString>("error");
    QTest::newRow("empty list: beep") << QStringList() << u"/tmp"_s << u"PDF"_s << false << QString();
    QTest::newRow("empty destination")
        << QStringList{u"a"_s} << QString() << u"PDF"_s << false << u"Unable to create directory"_s;
}

void TestBatchSequencer::refusedStarts() {
    QFETCH(QStringList, entries);
    QFETCH(QString, destination);
    QFETCH(QString, format);
    QFETCH(bool, visibleAreaOnly);
    QFETCH(QString, error);
    TRun run(entries);
    run.host.settings.destination = destination;
    run.host.settings.format = format;
    run.host.settings.visibleAreaOnly = visibleAreaOnly;
    run.engine.pdfPages = 1;
    if (error.isEmpty()) {
        run.sequencer.ButtonStartClick();
        QCOMPARE(run.shown.beeps, 1);
    } else {
        // A destination that cannot be used is reported by a TAppError thrown out of
        // ButtonStartClick to its caller.
        try {
            run.sequencer.ButtonStartClick();
            QFAIL("the start was not refused");
        } catch (const TAppError &e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
        // The exception takes the place of the beep, so the user is not told twice.
        QCOMPARE(run.shown.beeps, 0);
    }
    // After either refusal everything stands as it did before the click.
    QCOMPARE(run.shown.button, TStartButton::Ready);
    QVERIFY(!run.shown.busy);
    QVERIFY(!run.sequencer.running());
    // 20 ms are many ticks of 1 ms, time enough for a load that was started in spite of the
    // refusal to show.
    QTest::qWait(20);
    QVERIFY(run.engine.loads.isEmpty());
}

void TestBatchSequencer::runEndsWithItsKind() {
    TRun run({u"a"_s});
    run.sequencer.ButtonStartClick();
    // Waits for a list with exactly this one end. Completed and stopped runs are told apart by the
    // value, not by the text in the panel.
    QTRY_COMPARE(run.shown.ends, QList<TRunEnd>{TRunEnd::Completed});
    QCOMPARE(run.sequencer.lastEnd(), TRunEnd::Completed);
    QCOMPARE(run.shown.panels[0], u" Completed"_s);
    TRun stopped({u"a"_s});
    stopped.engine.neverFinishLoading = {u"a"_s};
    stopped.sequencer.ButtonStartClick();
    // Follows the start at once, before the event loop has turned, so a stop must also be heeded
    // when the run has barely begun.
    stopped.sequencer.ButtonStartClick();
    QTRY_COMPARE(stopped.shown.ends, QList<TRunEnd>{TRunEnd::Stopped});
}

// As the class with Q_OBJECT stands in this source file, the output of moc is included after it.
QTEST_MAIN(TestBatchSequencer)
#include "tst_batchsequencer.moc"
