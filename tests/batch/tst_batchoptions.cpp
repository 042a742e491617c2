/*
 * Checks how a batch command line is recognised and parsed. IsBatchCommandLine decides from the
 * arguments whether they ask for batch mode, and ParseBatchCommandLine combines them with stored
 * defaults into a TBatchCommandLine that carries the options, an error text, or the help and
 * version flags. The argument lists start after the program name. Qt Test calls a slot ending in
 * _data first, then runs the slot of the same name once for each row of that table. The tests
 * share no state, so they can run alone or in another order.
 */
#include "batch/batchoptions.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestBatchOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a table with its test by name alone: renaming one without the other leaves
    // QFETCH with no data to fetch.
    void recognisesTheBatchForm_data();
    void recognisesTheBatchForm();
    void readsOptions();
    void defaultsComeFromTheStoredSettings();
    void badCommandLinesNameTheOption_data();
    void badCommandLinesNameTheOption();
    void helpAndVersion();
};

void TestBatchOptions::recognisesTheBatchForm_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("batch");
    QTest::newRow("none") << QStringList() << false;
    // Single-dash options belong to another form of the command line and must not be taken for a
    // batch run.
    QTest::newRow("one-shot") << QStringList{u"-input=a.html"_s, u"-output"_s, u"o.pdf"_s} << false;
    QTest::newRow("batch") << QStringList{u"--batch"_s, u"list.txt"_s} << true;
    // Help counts as the batch form although no list is named.
    QTest::newRow("help") << QStringList{u"--help"_s} << true;
}

void TestBatchOptions::recognisesTheBatchForm() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, batch);
    QCOMPARE(IsBatchCommandLine(arguments), batch);
}

void TestBatchOptions::readsOptions() {
    // Values come both as --name=value and as the next argument, and both must work in one line.
    // The lone "-" after --batch has to be read as a value although it starts with a dash.
    // --full-page is accepted here because the format is a screenshot, and --resume because a
    // report is named.
    const TBatchCommandLine line = ParseBatchCommandLine({u"--batch"_s,
                                                          u"-"_s,
                                                          u"--output-dir=out"_s,
                                                          u"--format"_s,
                                                          u"screenshot"_s,
                                                          u"--delay=0.25"_s,
                                                          u"--orientation=landscape"_s,
                                                          u"--background"_s,
                                                          u"off"_s,
                                                          u"--click-link"_s,
                                                          u"Read more"_s,
                                                          u"--scroll-to-end=off"_s,
                                                          u"--naming=custom:shot"_s,
                                                          u"--viewport=800x600"_s,
                                                          u"--full-page"_s,
                                                          u"--jobs=4"_s,
                                                          u"--timeout=12.5"_s,
                                                          u"--retries=0"_s,
                                                          u"--report=r.jsonl"_s,
                                                          u"--resume"_s,
                                                          u"--shard=2/3"_s,
                                                          u"--fresh-profile"_s},
                                                         {});
    // Looked at first, so that a refused line shows the parser's message instead of a puzzling
    // mismatch further down.
    QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
    const TBatchOptions &o = line.options;
    QCOMPARE(o.list, u"-"_s);
    QCOMPARE(o.outputDir, u"out"_s);
    QCOMPARE(o.format, TBatchFormat::Screenshot);
    QCOMPARE(o.delaySeconds, 0.25);
    QVERIFY(o.landscape);
    QVERIFY(!o.printBackground);
    QCOMPARE(o.clickLinkText, u"Read more"_s);
    QVERIFY(!o.scrollToEnd);
    // The "custom:" prefix is dropped: "custom:shot" leaves "shot".
    QCOMPARE(o.customName, u"shot"_s);
    QCOMPARE(o.viewport, QSize(800, 600));
    QVERIFY(o.fullPage);
    QCOMPARE(o.jobs, 4);
    QCOMPARE(o.timeoutSeconds, 12.5);
    // Zero is a valid number of retries, unlike zero jobs or a zero timeout, which are refused.
    QCOMPARE(o.retries, 0);
    QCOMPARE(o.report, u"r.jsonl"_s);
    // No argument asks for JSON Lines by name; the ending of r.jsonl implies it.
    QVERIFY(o.jsonLines);
    QVERIFY(o.resume);
    // "2/3" splits into shard 2, counted from 1, of 3 shards.
    QCOMPARE(o.shard, 2);
    QCOMPARE(o.shards, 3);
    QVERIFY(o.freshProfile);
}

void TestBatchOptions::defaultsComeFromTheStoredSettings() {
    // These stored values must come through unchanged, since the command line below gives just the
    // two required options.
    TBatchDefaults stored;
    stored.format = TBatchFormat::Tiff;
    stored.delaySeconds = 7;
    stored.landscape = true;
    stored.customName = u"Screenshot"_s;
    const TBatchCommandLine line = ParseBatchCommandLine({u"--batch=l"_s, u"--output-dir=o"_s}, stored);
    QVERIFY(line.error.isEmpty());
    QCOMPARE(line.options.format, TBatchFormat::Tiff);
    QCOMPARE(line.options.delaySeconds, 7.0);
    QVERIFY(line.options.landscape);
    QCOMPARE(line.options.customName, u"Screenshot"_s);
    // The test stores nothing for the next four, so they show what applies when no option is
    // given. One shard means the whole list.
    QCOMPARE(line.options.viewport, QSize(1280, 800));
    QVERIFY(!line.options.fullPage);
    QCOMPARE(line.options.jobs, 1);
    QCOMPARE(line.options.shards, 1);
    // title naming overrides a stored custom name
    QVERIFY(ParseBatchCommandLine({u"--batch=l"_s, u"--output-dir=o"_s, u"--naming=title"_s}, stored)
                .options.customName.isEmpty());
}

void TestBatchOptions::badCommandLinesNameTheOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // Valid by itself, so a row built on it fails because of what it adds and not for want of a
    // list or folder.
    const QStringList base{u"--batch=l"_s, u"--output-dir=o"_s};
    QTest::newRow("no list") << QStringList{u"--output-dir=o"_s} << u"--batch: "_s;
    QTest::newRow("no folder") << QStringList{u"--batch=l"_s} << u"--output-dir: "_s;
    QTest::newRow("unknown option") << base + QStringList{u"--colour=red"_s} << u"Unknown option 'colour'."_s;
    // --batch stands last, with nothing left to be its value.
    QTest::newRow("value missing") << QStringList{u"--output-dir=o"_s, u"--batch"_s}
                                   << u"Missing value after"_s;
    QTest::newRow("format") << base + QStringList{u"--format=webp"_s} << u"--format: 'webp' is not one of"_s;
    QTest::newRow("negative delay") << base + QStringList{u"--delay=-1"_s} << u"--delay: '-1'"_s;
    QTest::newRow("delay not a number") << base + QStringList{u"--delay=nan"_s} << u"--delay: 'nan'"_s;
    QTest::newRow("zero timeout") << base + QStringList{u"--timeout=0"_s} << u"--timeout: '0'"_s;
    QTest::newRow("no jobs") << base + QStringList{u"--jobs=0"_s} << u"--jobs: '0' is not a whole number"_s;
    QTest::newRow("jobs fraction") << base + QStringList{u"--jobs=1.5"_s} << u"--jobs: '1.5'"_s;
    QTest::newRow("orientation") << base + QStringList{u"--orientation=up"_s} << u"--orientation: 'up'"_s;
    QTest::newRow("switch") << base + QStringList{u"--background=yes"_s} << u"--background: 'yes'"_s;
    // An empty custom name has to be refused: an empty customName is what title naming yields.
    QTest::newRow("naming") << base + QStringList{u"--naming=custom:"_s} << u"--naming: 'custom:'"_s;
    QTest::newRow("viewport") << base + QStringList{u"--viewport=0x600"_s} << u"--viewport: '0x600'"_s;
    // Both sides are above zero here, so it is an upper limit that refuses 99999.
    QTest::newRow("viewport huge") << base + QStringList{u"--viewport=99999x1"_s} << u"--viewport: "_s;
    // In K/N, K runs from 1 to N: 3/2 is past the end, and 0/2 in the next row is before the
    // start.
    QTest::newRow("shard past N") << base + QStringList{u"--shard=3/2"_s} << u"--shard: '3/2'"_s;
    QTest::newRow("shard zero") << base + QStringList{u"--shard=0/2"_s} << u"--shard: '0/2'"_s;
    QTest::newRow("resume without report")
        << base + QStringList{u"--resume"_s} << u"--resume: needs --report"_s;
    QTest::newRow("full page of a PDF")
        << base + QStringList{u"--format=pdf"_s, u"--full-page"_s} << u"--full-page: only screenshots"_s;
    // A repeated option is an error; the later value does not silently win.
    QTest::newRow("twice") << base + QStringList{u"--jobs=2"_s, u"--jobs=3"_s}
                           << u"--jobs: given more than once"_s;
    QTest::newRow("stray argument") << base + QStringList{u"extra"_s} << u"unexpected argument 'extra'"_s;
}

void TestBatchOptions::badCommandLinesNameTheOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TBatchCommandLine line = ParseBatchCommandLine(arguments, {});
    // The table holds just the start of the message, so the rest may be reworded without touching
    // the rows.
    QVERIFY2(line.error.startsWith(error), qPrintable(line.error));
    // The message has to stay on one line.
    QVERIFY(!line.error.contains(u'\n'));
}

void TestBatchOptions::helpAndVersion() {
    // The flag is set even though the list and the folder, required otherwise, are both absent.
    QVERIFY(ParseBatchCommandLine({u"--help"_s}, {}).help);
    QVERIFY(ParseBatchCommandLine({u"--version"_s}, {}).version);
    QVERIFY(BatchUsage().contains(u"--shard K/N"_s));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBatchOptions)
#include "tst_batchoptions.moc"
