/*
 * Runs the batch runner over fake engines and checks the rows it reports, the loads it asks for
 * and the files it leaves in a temporary folder. TBatch prepares options and engines, start()
 * hands both to a new runner, and the runner's signals fill rows and finished while the event loop
 * turns. A test therefore changes the options and the engines before start() and waits for
 * finished before it reads the rows.
 */
#include "batch/batchreport.h"
#include "batch/tbatchrunner.h"
#include "tfakeengine.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A batch over fake engines: what it loaded, printed and reported.
struct TBatch {
    QTemporaryDir dir;
    TBatchOptions options;
    std::vector<std::unique_ptr<TFakeEngine>> engines;
    QList<TReportRow> rows;
    bool finished = false;

    // Retries count the tries after the first, so with one retry a failing load is asked for
    // twice.
    explicit TBatch(int jobs = 1) {
        options.outputDir = dir.filePath(u"out"_s);
        options.delaySeconds = 0;
        options.timeoutSeconds = 30;
        options.retries = 1;
        for (int i = 0; i < jobs; ++i)
            engines.push_back(std::make_unique<TFakeEngine>());
    }
    TFakeEngine &engine(int i = 0) { return *engines.at(size_t(i)); }
    // Starts the run of the addresses; the runner lives until the test ends.
    TBatchRunner *start(const QStringList &addresses) {
        QList<TBrowserEngine *> pages;
        for (auto &engine : engines)
            pages.append(engine.get());
        runner = std::make_unique<TBatchRunner>(options, pages);
        // Connected before start(), so that an entry that ends at once is not missed. The runner
        // is also the context object, so both connections go when it does.
        QObject::connect(runner.get(), &TBatchRunner::entryEnded, runner.get(),
                         [this](const TReportRow &row) { rows.append(row); });
        QObject::connect(runner.get(), &TBatchRunner::finished, runner.get(), [this] { finished = true; });
        // Entries count from 1, as the rows and file names do: the first address gets index 1 and
        // a file name that begins with 000001.
        QList<TBatchEntry> entries;
        for (int i = 0; i < addresses.size(); ++i)
            entries.append({i + 1, addresses.at(i)});
        runner->start(entries, nullptr);
        return runner.get();
    }
    // Sorted by name and with hidden files, so that a leftover under a dotted name is seen too. A
    // folder that was never made gives an empty list.
    QStringList files() const {
        return QDir(options.outputDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Declared last and so destroyed first: the runner was given bare pointers to the engines, and
    // its handlers write to rows and finished.
    std::unique_ptr<TBatchRunner> runner;
};

// Rows stand in the order they ended, so one comparison covers their number, order and status:
// "1:ok 2:failed" means two rows.
QString statuses(const QList<TReportRow> &rows) {
    QStringList out;
    for (const TReportRow &row : rows)
        out.append(QString::number(row.index) + u':' + row.status);
    return out.join(u' ');
}

} // namespace

class TestBatchRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesEndInOneRowEach_data();
    void entriesEndInOneRowEach();
    void timeoutIsTriedAgainOnAFreshPage();
    void stopWhileDrawingPagesLeavesNoneAndNoRow();
};

void TestBatchRunner::entriesEndInOneRowEach_data() {
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<int>("retries");
    QTest::addColumn<QString>("expected");
    // How often the second entry's address is asked for, which shows the retries: 2 with one
    // retry, 1 without, 0 for a line that is refused unloaded.
    QTest::addColumn<int>("loadsOfB");
    QTest::addColumn<QString>("errorOfB");
    QTest::newRow("all well") << QString() << 1 << u"1:ok 2:ok 3:ok"_s << 1 << QString();
    QTest::newRow("a refused load is tried again, then failed")
        << u"load"_s << 1 << u"1:ok 2:failed 3:ok"_s << 2 << u"net::ERR_CONNECTION_REFUSED"_s;
    QTest::newRow("without retries once")
        << u"load"_s << 0 << u"1:ok 2:failed 3:ok"_s << 1 << u"net::ERR_CONNECTION_REFUSED"_s;
    QTest::newRow("an HTTP error is no page") << u"http"_s << 0 << u"1:ok 2:failed 3:ok"_s << 1
                                              << u"HTTP 404 net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s;
    // A failed print costs a new load as well: with one retry the page is loaded twice, although
    // both loads succeed.
    QTest::newRow("a print that fails fails every page")
        << u"print"_s << 1 << u"1:failed 2:failed 3:failed"_s << 2 << u"the fake engine was told to fail"_s;
    QTest::newRow("a line that is no web address")
        << u"address"_s << 1 << u"1:ok 2:failed 3:ok"_s << 0 << QString();
}

void TestBatchRunner::entriesEndInOneRowEach() {
    QFETCH(QString, breakIt);
    QFETCH(int, retries);
    QFETCH(QString, expected);
    QFETCH(int, loadsOfB);
    QFETCH(QString, errorOfB);

    TBatch batch;
    batch.options.retries = retries;
    batch.engine().titles = {{u"http://a/"_s, u"A"_s}, {u"http://b/"_s, u"B"_s}, {u"http://c/"_s, u"C"_s}};
    if (breakIt == u"load"_s)
        batch.engine().failedLoads.insert(u"http://b/"_s, {u"net::ERR_CONNECTION_REFUSED"_s, 0});
    if (breakIt == u"http"_s)
        batch.engine().failedLoads.insert(u"http://b/"_s, {u"net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s, 404});
    batch.engine().printFails = breakIt == u"print"_s;
    const QString b = breakIt == u"address"_s ? u"no address at all"_s : u"http://b/"_s;
    batch.start({u"http://a/"_s, b, u"http://c/"_s});
    QTRY_VERIFY(batch.finished);
    QCOMPARE(statuses(batch.rows), expected);
    QCOMPARE(batch.engine().loads.count(u"http://b/"_s), loadsOfB);
    // at(1) is in range here: QCOMPARE returns from the test on a mismatch, and each expected text
    // has three rows.
    const TReportRow rowB = batch.rows.at(1);
    if (!errorOfB.isEmpty())
        QCOMPARE(rowB.error, errorOfB);
    // Every row names the files that are there, and only those are there.
    QStringList named;
    for (const TReportRow &row : std::as_const(batch.rows)) {
        QCOMPARE(row.status == u"ok"_s, !row.files.isEmpty());
        for (const QString &file : row.files)
            named.append(QFileInfo(file).fileName());
    }
    named.sort();
    QCOMPARE(batch.files(), named);
    if (breakIt.isEmpty())
        QCOMPARE(named, (QStringList{u"000001 A.pdf"_s, u"000002 B.pdf"_s, u"000003 C.pdf"_s}));
    // A line that is never loaded is not named after the page before.
    if (breakIt == u"address"_s)
        QVERIFY(rowB.title.isEmpty() && rowB.finalAddress.isEmpty());
}

void TestBatchRunner::timeoutIsTriedAgainOnAFreshPage() {
    TBatch batch;
    batch.options.timeoutSeconds = 0.2;
    batch.options.retries = 1;
    batch.engine().neverFinishLoading = {u"http://slow/"_s};
    batch.start({u"http://slow/"_s, u"http://next/"_s});
    QTRY_VERIFY(batch.finished);
    QCOMPARE(statuses(batch.rows), u"1:timeout 2:ok"_s);
    QCOMPARE(batch.rows.at(0).error, u"the page did not finish within 0.2 s"_s);
    // Tried twice; the entry after it is loaded as well, each load its own.
    QCOMPARE(batch.engine().loads, (QStringList{u"http://slow/"_s, u"http://slow/"_s, u"http://next/"_s}));
    // The one file belongs to the second entry; neither try of the first leaves one.
    QCOMPARE(batch.files().size(), 1);
}

void TestBatchRunner::stopWhileDrawingPagesLeavesNoneAndNoRow() {
    TBatch batch;
    batch.options.format = TBatchFormat::Png;
    // Sixty pages keep the drawing going long enough for the stop to fall between the first image
    // and the last.
    batch.engine().pdfPages = 60;
    TBatchRunner *runner = batch.start({u"http://long/"_s, u"http://never/"_s});
    // Stopped once the first page image is on disk.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(batch.options.outputDir).entryList({u"*.png"_s}, QDir::Files).isEmpty(),
                             30000);
    runner->stop();
    QTRY_VERIFY_WITH_TIMEOUT(batch.finished, 30000);
    // Cut short by the stop, the entry is not recorded: a resumed run does it again.
    QCOMPARE(batch.rows.size(), 0);
    QCOMPARE(batch.files(), QStringList());
    // The second address is missing from the loads: after the stop no further entry is begun.
    QCOMPARE(batch.engine().loads, QStringList{u"http://long/"_s});
}

QTEST_MAIN(TestBatchRunner)
#include "tst_batchrunner.moc"
