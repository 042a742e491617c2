// The unattended batch through the real program: pages from a loopback
// server, the report read back and compared with the files on disk.

#include "batch/batchoptions.h"
#include "batch/batchreport.h"

#include "testfiles.h"
#include "tfailingsites.h"
#include "tinstall.h"
#include "tloopbackserver.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// True when the name is a known format and that format gives one file per page. An unknown name
// gives false, because && stops before the format is asked; the starting value Pdf is never judged
// in that case.
bool BatchFormatHasPagesName(const QString &name) {
    TBatchFormat format = TBatchFormat::Pdf;
    return BatchFormatNamed(name, &format) && BatchFormatHasPages(format);
}

} // namespace

// Most tests follow one path: a TInstall gives the program a folder of its own with settings, a
// TLoopbackServer serves the pages, a list file is written, run() starts the program and waits,
// and then the exit code, the decoded report and the files in "out" are compared with each other.
// Exit code 0 means that all entries were captured, 1 that some failed, 2 that the run was refused
// before it began, 3 that the profile is in use. Tests that must act during a run start a QProcess
// themselves and wait for a sign of progress, not for a fixed time.
class TestBatchCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void storedSettingsAreTheDefaults();
    void runsAListInParallelAndResumes();
    void shardTakesItsShare_data();
    void shardTakesItsShare();
    void faultyEntriesAreRecorded();
    void failedPagesAreFailedRows_data();
    void failedPagesAreFailedRows();
    void todaysCssAsChromiumDrawsIt_data();
    void todaysCssAsChromiumDrawsIt();
    void killedChromiumFailsOnlyItsEntry();
    void versionNamesBothEngines();
    void reportRowsNameTheFilesOnDisk_data();
    void reportRowsNameTheFilesOnDisk();
    void fullFolderFailsEntriesAndKeepsFiles();
    void standardInputListAndOneRunPerReport();
    void screenshotsShowTheirOwnPage_data();
    void screenshotsShowTheirOwnPage();
    void screenshotRowsAreThePagesRows();
    void archiveOpensOffline();
    void hangingPageTimesOut();
    void terminatedRunKeepsItsReport_data();
    void terminatedRunKeepsItsReport();
    void terminatedWhileRasterisingLeavesNoPage_data();
    void terminatedWhileRasterisingLeavesNoPage();
    void crashedRendererFailsItsEntry_data() { engines(); }
    void crashedRendererFailsItsEntry();
    void profileInUseExitsWithThree();
    void secondCopyIntoOneFolder_data();
    void secondCopyIntoOneFolder();
    void resumeTakesOnlyItsOwnWholeReport_data();
    void resumeTakesOnlyItsOwnWholeReport();
    void rerunsReplaceEachEntrysFiles_data();
    void rerunsReplaceEachEntrysFiles();
    void folderFilledWhileDrawingLeavesNoPage();
    void junkListLetsSignalsIn();
    void pageThatClosesItselfIsCaptured();
    void killedProgramLeavesNoRasterProcess();
    void windowLoginsReachChromium_data();
    void windowLoginsReachChromium();

private:
    // The column "engine": the embedded engine and the system's Chromium.
    static void engines();
    // "/fine" answers at once; "/slow" sends half of itself and waits for release().
    static void serveSlowAndFine(TLoopbackServer &server);
    // Runs the program; its exit code, and its stderr in *errors.
    int run(TInstall &install, const QStringList &arguments, QByteArray *errors = nullptr);
    // Runs the program with "out" a tmpfs of the given size in a mount
    // namespace of its own (root only); what it left there is copied to
    // "kept", for the folder vanishes with the namespace. Its exit code.
    int runOnSmallDisk(TInstall &install, const QString &size, const QStringList &arguments);
};

void TestBatchCommandLine::serveSlowAndFine(TLoopbackServer &server) {
    server.setPage("/fine", "<html><head><title>Fine</title></head><body>fine</body></html>");
    // The server answers this page in full at once, so an entry that loads it can end while
    // "/slow" is still held.
    server.setPage("/slow",
                   "<html><head><title>Slow</title></head><body>" + QByteArray(4000, 'x') + "</body></html>");
    // A test that uses this page calls release() when it has seen what it needs; until then the
    // page stays half sent and the entry that loads it stays busy.
    server.hold("/slow");
}

// Negative results are the test's own: -3 when the folders cannot be made, -1 when the run does
// not end in time, -2 when it crashed. 99 means the mount failed. Any other value is the program's
// exit code.
int TestBatchCommandLine::runOnSmallDisk(TInstall &install, const QString &size,
                                         const QStringList &arguments) {
    // "out" must exist as the mount point, and "kept" lies outside the mount, so its files outlive
    // the namespace.
    if (!QDir(install.dir.path()).mkpath(u"out"_s) || !QDir(install.dir.path()).mkpath(u"kept"_s))
        return -3;
    QProcess process;
    process.setProcessEnvironment(install.environment());
    process.setWorkingDirectory(install.dir.path());
    // The shell gets the program as $0 and its arguments as $@, so neither needs quoting. The
    // mount happens after unshare and is seen only inside the new namespace. The exit code is
    // stored before the copy, since cp would replace it in $?.
    process.start(u"unshare"_s,
                  QStringList{u"-m"_s, u"sh"_s, u"-c"_s,
                              u"mount -t tmpfs -o size=%1 glintpage out || exit 99; \"$0\" \"$@\"; "
                              "code=$?; cp -a out/. kept/; exit $code"_s.arg(size),
                              install.program()} +
                      arguments);
    if (!finished(process, 240000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Shared by the _data methods of tests that run once per engine; the value goes unchanged into
// --engine=.
void TestBatchCommandLine::engines() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("embedded") << u"embedded"_s;
    QTest::newRow("chromium") << u"chromium"_s;
}

// Returns -1 when the program has not ended within 120 seconds and -2 when a signal or crash ended
// it, so neither can be taken for an exit code. On -1 the caller's errors are left as they were.
int TestBatchCommandLine::run(TInstall &install, const QStringList &arguments, QByteArray *errors) {
    QProcess process;
    install.start(process, arguments);
    if (!finished(process, 120000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

void TestBatchCommandLine::usageErrorsExitWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    // Help is asked for, so it is no error: the code is 0 and nothing goes to stderr, which the
    // empty text checks.
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << QByteArray();
    QTest::newRow("bad jobs") << QStringList{u"--batch=l"_s, u"--output-dir=o"_s, u"--jobs=0"_s} << 2
                              << QByteArray("glintpage: --jobs: '0' is not a whole number from 1 to 64\n");
    QTest::newRow("no such list") << QStringList{u"--batch=nothere.txt"_s, u"--output-dir=o"_s} << 2
                                  << QByteArray("glintpage: --batch: the list nothere.txt does not exist\n");
    // This row and the next rely on the folder "run" and the file page.html that TInstall puts
    // into the working folder.
    QTest::newRow("a folder as the list")
        << QStringList{u"--batch=run"_s, u"--output-dir=o"_s} << 2
        << QByteArray("glintpage: --batch: run is a folder, not a list file\n");
    QTest::newRow("output folder under a file")
        << QStringList{u"--batch=page.html"_s, u"--output-dir=page.html/out"_s} << 2
        << QByteArray("glintpage: --output-dir: the folder page.html/out cannot be made\n");
    // Under /proc no folder can be made, not even by root, so this row gives the same result
    // whoever runs the tests.
    QTest::newRow("output folder where none can be made")
        << QStringList{u"--batch=page.html"_s, u"--output-dir=/proc/glintpage-out"_s} << 2
        << QByteArray("glintpage: --output-dir: the folder /proc/glintpage-out cannot be made\n");
}

void TestBatchCommandLine::usageErrorsExitWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QByteArray errors;
    QCOMPARE(run(install, arguments, &errors), code);
    // The whole of stderr is compared, so a second message or an engine's own line would fail the
    // row too.
    QCOMPARE(errors, text);
}

// What the window last used is what a batch does unless told otherwise.
void TestBatchCommandLine::storedSettingsAreTheDefaults() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setPage(
        "/first",
        "<html><head><title>First</title></head><body><a href='/second'>Next page</a></body></html>");
    server.setPage("/second", "<html><head><title>Second</title></head><body>the second page</body></html>");
    TInstall install;
    // Each setting differs from what the test could get by chance: HTML output, a link to click
    // after loading, and a custom name. The command line below gives only the list and the folder.
    QVERIFY(install.setUp("[Settings]\nOutputFormat=HTML\nDelay=1\nClickLinkText=Next page\n"
                          "OutputFilename=Custom\nCustomFilename=Shot\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(u"/first"_s).toUtf8()));
    // The link's page has the title Second, so the name Shot can come only from the stored custom
    // name.
    QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s}), 0);
    // The link was clicked, and its page saved as HTML under the custom name.
    QCOMPARE(install.outFiles(), QStringList{u"000001 Shot.html"_s});
    QVERIFY(readAll(install.dir.filePath(u"out/000001 Shot.html"_s)).contains("the second page"));
}

void TestBatchCommandLine::runsAListInParallelAndResumes() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    for (const char *name : {"a", "b", "c"})
        server.setPage("/"_ba + name, "<html><head><title>Page "_ba + name + "</title></head><body>" + name +
                                          "</body></html>");
    // A port nothing listens on: the connection is refused.
    QTcpServer closed;
    // The system picks a free port. It has to be read before close(), after which serverPort() no
    // longer gives it; connections to it are then refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refused = u"http://127.0.0.1:%1/"_s.arg(closed.serverPort());
    closed.close();
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // Six lines, the second of them empty. Empty lines take no number, so the entries are 1 for
    // /a, 2 for /missing, 3 for /b, 4 for the refused address and 5 for /c.
    const QStringList entries = {server.url(u"/a"_s), u""_s,   server.url(u"/missing"_s),
                                 server.url(u"/b"_s), refused, server.url(u"/c"_s)};
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8() + '\n'));
    // No retries, so that the two failing entries end at once, and two jobs, so that entries can
    // overtake each other.
    const QStringList arguments = {u"--batch=list.txt"_s,   u"--output-dir=out"_s, u"--format=html"_s,
                                   u"--delay=0"_s,          u"--jobs=2"_s,         u"--retries=0"_s,
                                   u"--report=report.csv"_s};
    QByteArray errors;
    // The run goes through the whole list and then returns 1, because two of its entries failed.
    QCOMPARE(run(install, arguments, &errors), 1);

    QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"report.csv"_s)), false);
    // With two jobs a row is written when its entry ends, so the rows are put back into list order
    // before they are compared.
    std::sort(rows.begin(), rows.end(), [](const auto &l, const auto &r) { return l.index < r.index; });
    QCOMPARE(rows.size(), 5);
    const QStringList statuses = {u"ok"_s, u"failed"_s, u"ok"_s, u"failed"_s, u"ok"_s};
    for (int i = 0; i < 5; ++i) {
        const TReportRow &row = rows.at(i);
        QCOMPARE(row.index, i + 1);
        QCOMPARE(row.status, statuses.at(i));
        if (row.status != u"ok"_s) {
            // A failed row names no files and always gives a reason.
            QVERIFY(row.files.isEmpty());
            QVERIFY(!row.error.isEmpty());
            continue;
        }
        // Named by position and title; the bytes on disk are the ones reported.
        QCOMPARE(row.files.size(), 1);
        const QString file = install.dir.filePath(row.files.first());
        // The position is padded to six digits, so entry 1 with the title "Page a" is "000001 Page
        // a.html".
        QCOMPARE(QFileInfo(file).fileName(), u"%1 %2.html"_s.arg(i + 1, 6, 10, QChar(u'0')).arg(row.title));
        QCOMPARE(QFileInfo(file).size(), row.bytes);
        QVERIFY(readAll(file).contains(QByteArray("<title>" + row.title.toUtf8() + "</title>")));
    }
    // A page that the server answers with an error status is a failure, though a document did
    // arrive; its status is kept in the row.
    QCOMPARE(rows.at(1).httpStatus, 404);
    QVERIFY2(rows.at(3).error.contains(u"CONNECTION_REFUSED"_s), qPrintable(rows.at(3).error));
    // Three entries were ok and each wrote one file; the failed ones left nothing behind.
    QCOMPARE(install.outFiles().size(), 3);

    // The missing page appears; a resumed run does only what was not ok.
    server.setPage("/missing", "<html><head><title>Found</title></head><body>found</body></html>");
    // Still 1, since nothing listens on the refused port this time either.
    QCOMPARE(run(install, arguments + QStringList{u"--resume"_s}, &errors), 1);
    rows = DecodeReport(readAll(install.dir.filePath(u"report.csv"_s)), false);
    // A resumed run appends to the report: the five old rows stay and the two entries that were
    // not ok get a new row each.
    QCOMPARE(rows.size(), 7);
    // Only the appended rows are sorted; a sort of all seven would mix the new rows for 2 and 4
    // with the old ones.
    QList<TReportRow> redone = rows.mid(5);
    std::sort(redone.begin(), redone.end(), [](const auto &l, const auto &r) { return l.index < r.index; });
    QCOMPARE(redone.at(0).index, 2);
    QCOMPARE(redone.at(0).status, u"ok"_s);
    QCOMPARE(redone.at(1).index, 4);
    QCOMPARE(redone.at(1).status, u"failed"_s);
    // The page that was missing adds the fourth file.
    QCOMPARE(install.outFiles().size(), 4);
}

// With K/N the entries K, K + N, K + 2N and so on are taken.
void TestBatchCommandLine::shardTakesItsShare_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shard");
    QTest::addColumn<QList<int>>("taken");
    // Of the entries 1 to 5, shard 2 of 2 gets 2 and 4.
    QTest::newRow("five lines, 2/2") << 5 << u"2/2"_s << QList<int>{2, 4};
    // 3 + 4 times 250000 is 1000003, past the end of the list, so four entries remain. The size of
    // the list also shows that a run copes with a million lines of which it needs four.
    QTest::newRow("a million lines, 3/250000")
        << 1000000 << u"3/250000"_s << QList<int>{3, 250003, 500003, 750003};
}

void TestBatchCommandLine::shardTakesItsShare() {
    QFETCH(int, lines);
    QFETCH(QString, shard);
    QFETCH(QList<int>, taken);
    TLoopbackServer server;
    QVERIFY(server.listen());
    QStringList expected;
    for (const int i : taken) {
        // Pages exist only for the entries of this shard. Any other entry would be answered as
        // missing and fail, so the exit code 0 below also shows that none was loaded.
        server.setPage("/" + QByteArray::number(i),
                       "<html><head><title>P" + QByteArray::number(i) + "</title></head></html>");
        // The number in the name is the entry's position in the whole list, not within the shard,
        // so the files of several shards can share a folder without clashing.
        expected.append(u"%1 P%2.html"_s.arg(i, 6, 10, QChar(u'0')).arg(i));
    }
    QByteArray list;
    // Set aside beforehand, so that a million appended lines do not make the array grow again and
    // again.
    list.reserve(lines * 32);
    const QByteArray root = server.url(u"/"_s).toUtf8();
    for (int i = 1; i <= lines; ++i)
        list += root + QByteArray::number(i) + '\n';
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), list));
    QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s,
                           u"--naming=title"_s, u"--shard="_s + shard}),
             0);
    QCOMPARE(install.outFiles(), expected);
}

// The case with one job shows the page change within one browser view, the cases with two jobs
// pages that load side by side.
void TestBatchCommandLine::screenshotsShowTheirOwnPage_data() {
    QTest::addColumn<bool>("fullPage");
    QTest::addColumn<int>("jobs");
    QTest::newRow("view, one job") << false << 1;
    QTest::newRow("view, two jobs") << false << 2;
    QTest::newRow("full page, two jobs") << true << 2;
}

// Pages follow each other at once (--delay 0) in one browser, which shows a
// page until the next one has painted, and gets a fresh page after a few dozen
// loads; every image must show its own page, of the size asked for, also on a
// busy machine (TBusyMachine) and with
// pages loading side by side.
void TestBatchCommandLine::screenshotsShowTheirOwnPage() {
    QFETCH(bool, fullPage);
    QFETCH(int, jobs);
    TLoopbackServer server;
    QVERIFY(server.listen());
    // Bands without text: the engine paints such a page only after a while.
    server.setPage("/tall",
                   "<html><head><title>Tall</title><style>body{margin:0} div{height:1000px}</style>"
                   "</head><body><div style='background:#f00'></div><div style='background:#0f0'></div>"
                   "<div style='background:#00f'></div></body></html>");
    QByteArray bands;
    for (int i = 0; i < 20; ++i)
        bands += "<div style='height:1000px;background:"_ba +
                 (i % 3 == 0   ? "#f00"
                  : i % 3 == 1 ? "#0f0"
                               : "#00f") +
                 "'></div>";
    server.setPage("/huge", "<html><head><title>Huge</title></head><body style='margin:0'>" + bands +
                                "</body></html>");
    QStringList entries{server.url(u"/tall"_s), server.url(u"/huge"_s)};
    QList<QColor> colours;
    for (int i = 0; i < 26; ++i) {
        const QColor colour(i * 9, 255 - i * 7, (i * 37) % 256);
        server.setPage("/c" + QByteArray::number(i),
                       "<html><head><title>C" + QByteArray::number(i) +
                           "</title></head><body style='background:" + colour.name().toLatin1() +
                           "'>colour " + QByteArray::number(i) + "</body></html>");
        entries.append(server.url(u"/c%1"_s.arg(i)));
        colours.append(colour);
    }
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8()));
    QStringList arguments{u"--batch=list.txt"_s,    u"--output-dir=out"_s,   u"--format=screenshot"_s,
                          u"--delay=0"_s,           u"--viewport=800x600"_s, u"--naming=title"_s,
                          u"--scroll-to-end=off"_s, u"--report=r.jsonl"_s};
    if (fullPage)
        arguments.append(u"--full-page"_s);
    arguments.append(u"--jobs=%1"_s.arg(jobs));
    QByteArray errors;
    {
        const TBusyMachine busy;
        QCOMPARE(run(install, arguments, &errors), 0);
    }
    QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.jsonl"_s)), true);
    // Pages loading side by side end in any order.
    std::sort(rows.begin(), rows.end(), [](const auto &l, const auto &r) { return l.index < r.index; });
    QCOMPARE(rows.size(), entries.size());

    const auto image = [&](const QString &name) { return QImage(install.dir.filePath(u"out/"_s + name)); };
    const QImage tall = image(u"000001 Tall.png"_s);
    QCOMPARE(tall.size(), fullPage ? QSize(800, 3000) : QSize(800, 600));
    QCOMPARE(tall.pixelColor(400, 500), QColor(Qt::red));
    if (fullPage) {
        QCOMPARE(tall.pixelColor(400, 1500), QColor(Qt::green));
        QCOMPARE(tall.pixelColor(400, 2500), QColor(Qt::blue));
    }
    const QImage huge = image(u"000002 Huge.png"_s);
    QCOMPARE(huge.size(), fullPage ? QSize(800, 16384) : QSize(800, 600));
    // Bands of 1000 pixels, red, green, blue, over and over: the parts of a tall page join where they should.
    const QList<QColor> band{Qt::red, Qt::green, Qt::blue};
    for (const int y : {500, 1500, 2500, 7500, 14500, 16370}) {
        if (y < huge.height())
            QCOMPARE(huge.pixelColor(400, y), band.at((y / 1000) % 3));
    }
    // A cut page is ok, and its row says where it was cut.
    QCOMPARE(rows.at(1).status, u"ok"_s);
    QCOMPARE(rows.at(1).error.contains(u"20000 pixels tall"_s), fullPage);
    for (int i = 0; i < colours.size(); ++i) {
        const QImage page = image(u"%1 C%2.png"_s.arg(i + 3, 6, 10, QChar(u'0')).arg(i));
        QCOMPARE(page.size(), QSize(800, 600));
        QCOMPARE(page.pixelColor(600, 400), colours.at(i));
    }
}

// Whatever an entry does, it ends in its own row and the run goes on; the
// files on disk are exactly those the ok rows name, and nothing else.
void TestBatchCommandLine::faultyEntriesAreRecorded() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setPage("/a", "<html><head><title>A</title></head><body>a</body></html>");
    server.setPage("/b", "<html><head><title>B</title></head><body>b</body></html>");
    // The page redirects to itself without end, so the engine has to give up by its own limit.
    server.setPage("/loop", QByteArray(), "Location: /loop\r\n");
    server.setStatus("/loop", "302 Found");
    server.setPage("/broken", "<html><head><title>Broken</title></head><body>oops</body></html>");
    server.setStatus("/broken", "500 Internal Server Error");
    // Fifty megabytes the engine must take in and hand back whole; in a
    // comment, since laying out as much text takes Chromium minutes here.
    server.setPage("/big", "<html><head><title>Big</title></head><body>big<!--" +
                               QByteArray(50 * 1024 * 1024, 'x') + "--></body></html>");
    // One fault each, with good pages in between: text that is no address, a redirect loop, a
    // server error, a scheme that is not taken, and at the end an address with a control
    // character. The same good address stands twice on purpose.
    const QStringList entries = {
        u"this is %% not an address"_s, server.url(u"/a"_s),      server.url(u"/a"_s),
        server.url(u"/loop"_s),         server.url(u"/broken"_s), u"ftp://127.0.0.1/b"_s,
        server.url(u"/big"_s),          server.url(u"/b"_s),      server.url(u"/a"_s) + QChar(u'\x01')};
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8()));
    QByteArray errors;
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s,
                  u"--retries=0"_s, u"--jobs=2"_s, u"--naming=title"_s, u"--report=r.csv"_s},
                 &errors),
             1);
    QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    std::sort(rows.begin(), rows.end(), [](const auto &l, const auto &r) { return l.index < r.index; });
    // One row for each line, also for those that were refused without a page being loaded.
    QCOMPARE(rows.size(), entries.size());
    const QStringList statuses = {u"failed"_s, u"ok"_s, u"ok"_s, u"failed"_s, u"failed"_s,
                                  u"failed"_s, u"ok"_s, u"ok"_s, u"failed"_s};
    QStringList written;
    for (int i = 0; i < rows.size(); ++i) {
        const TReportRow &row = rows.at(i);
        QCOMPARE(row.index, i + 1);
        QCOMPARE(row.address, entries.at(i));
        QVERIFY2(row.status == statuses.at(i),
                 qPrintable(row.address + u": "_s + row.status + u" "_s + row.error));
        // An entry has files exactly when it is ok, and a reason exactly when it is not.
        QCOMPARE(row.files.isEmpty(), row.status != u"ok"_s);
        QCOMPARE(row.error.isEmpty(), row.status == u"ok"_s);
        for (const QString &file : row.files) {
            // HTML gives one file per entry, so the size of that file is the row's whole byte
            // count.
            QCOMPARE(QFileInfo(install.dir.filePath(file)).size(), row.bytes);
            written.append(QFileInfo(file).fileName());
        }
    }
    // The same address twice is two entries with files of their own.
    QCOMPARE(written.mid(0, 2), (QStringList{u"000002 A.html"_s, u"000003 A.html"_s}));
    QVERIFY2(rows.at(3).error.contains(u"REDIRECT"_s), qPrintable(rows.at(3).error));
    QCOMPARE(rows.at(4).httpStatus, 500);
    // Refused for its scheme before anything is fetched; the address is quoted as it stood in the
    // list.
    QCOMPARE(rows.at(5).error, u"'ftp://127.0.0.1/b' is not a web address"_s);
    // A line with a control character is refused at once, the character not written raw.
    QCOMPARE(rows.at(8).error, u"'%1\uFFFD' is not a web address"_s.arg(server.url(u"/a"_s)));
    // The comment alone is fifty megabytes, so a larger count shows that the document was not
    // shortened on its way back from the engine.
    QVERIFY(rows.at(6).bytes > 50 * 1024 * 1024);
    written.sort();
    QCOMPARE(install.outFiles(), written);
}

// Pages that fail as real sites fail are failed rows with the engine's
// reason and no file; a page whose script never yields is cut at its
// time-out, and the page after it, on the same browser, still loads.
void TestBatchCommandLine::failedPagesAreFailedRows_data() {
    engines();
}

void TestBatchCommandLine::failedPagesAreFailedRows() {
    QFETCH(QString, engine);
    QTemporaryDir missing;
    TFailingSites failing;
    QVERIFY(failing.setUp(missing.path()));
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setPage("/spin",
                   "<html><head><title>Spin</title></head><body><script>for (;;) {}</script></body></html>");
    server.setPage("/fine", "<html><head><title>Fine</title></head><body>fine</body></html>");
    QStringList entries;
    for (const TFailingSite &site : std::as_const(failing.sites))
        entries.append(site.address);
    entries << server.url(u"/spin"_s) << server.url(u"/fine"_s);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8()));
    QByteArray errors;
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0"_s,
                  // Retries are the runner's rule, tried on the fake engine
                  // (tst_batchrunner); once is what each failure costs here.
                  // The time-out also bounds Chromium's start: long enough
                  // for a busy machine.
                  u"--timeout=10"_s, u"--retries=0"_s, u"--naming=title"_s, u"--report=r.jsonl"_s,
                  u"--engine="_s + engine},
                 &errors),
             1);
    const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.jsonl"_s)), true);
    QCOMPARE(rows.size(), entries.size());
    for (int i = 0; i < failing.sites.size(); ++i) {
        const TFailingSite &site = failing.sites.at(i);
        const TReportRow &row = rows.at(i);
        const QByteArray context = site.name + ": " + row.error.toUtf8();
        QCOMPARE(row.index, i + 1);
        QVERIFY2(row.status == u"failed"_s && row.files.isEmpty(), context.constData());
        const QRegularExpression reason(
            QRegularExpression::anchoredPattern(site.reason.isEmpty() ? u".+"_s : site.reason));
        QVERIFY2(reason.match(row.error).hasMatch(), context.constData());
    }
    QCOMPARE(rows.at(3).httpStatus, 404);
    QCOMPARE(rows.at(4).httpStatus, 401);
    QCOMPARE(rows.at(rows.size() - 2).status, u"timeout"_s);
    QCOMPARE(rows.last().status, u"ok"_s);
    QCOMPARE(rows.last().httpStatus, 200);
    QCOMPARE(install.outFiles(), QStringList{u"%1 Fine.pdf"_s.arg(entries.size(), 6, 10, QChar(u'0'))});
    // stderr holds the program's own lines, none of the engine's; pages that
    // ran without a sandbox (the embedded engine as root) are said without asking.
    for (const QByteArray &line : errors.split('\n'))
        QVERIFY2(line.isEmpty() || line.startsWith("glintpage: "), errors.constData());
    QCOMPARE(errors.contains("pages run without a sandbox"), engine == u"embedded"_s && ::geteuid() == 0);
}

// Nine formats times two engines give 18 cases. Only JPEG goes on to the resumed runs, since they
// take further runs of the program and do not depend on the format.
void TestBatchCommandLine::reportRowsNameTheFilesOnDisk_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QString>("engine");
    for (const char *engine : {"embedded", "chromium"}) {
        for (const char *format : {"pdf", "jpeg", "png", "tiff", "gif", "bmp", "html", "screenshot", "mhtml"})
            QTest::addRow("%s, %s", format, engine)
                << QString::fromLatin1(format) << (qstrcmp(format, "jpeg") == 0)
                << QString::fromLatin1(engine);
    }
}

// Every format: the files a row names are the files on disk, with their
// sizes; a title too long for a file name is shortened on a character
// boundary; an address that serves a PDF gives that document where a PDF
// can be had. Resumed after a file was deleted, the entry is done again.
void TestBatchCommandLine::reportRowsNameTheFilesOnDisk() {
    QFETCH(QString, format);
    QFETCH(bool, resume);
    QFETCH(QString, engine);
    TLoopbackServer server;
    QVERIFY(server.listen());
    QByteArray paragraphs;
    // Two printed pages.
    for (int i = 0; i < 40; ++i)
        paragraphs += "<p>Paragraph " + QByteArray::number(i) + "</p>";
    server.setPage("/two", "<html><head><title>Two</title></head><body>" + paragraphs + "</body></html>");
    // Seven characters repeated 19 times are 133, cut to 130. At three bytes each in UTF-8 that is
    // 390 bytes, more than the 255 a file name may have.
    const QString japanese = QString(u"日本語のページ"_s).repeated(19).left(130);
    server.setPage("/jp", "<html><head><meta charset='utf-8'><title>" + japanese.toUtf8() +
                              "</title></head><body>jp</body></html>");
    QTemporaryDir dir;
    // Three pages, so that the served document can be told from the two printed pages of the first
    // entry.
    QVERIFY(MakePdf(dir.filePath(u"doc.pdf"_s), QList<QSizeF>(3, QSizeF(300, 200))));
    const QByteArray document = readAll(dir.filePath(u"doc.pdf"_s));
    server.setPage("/doc.pdf", document, "Content-Type: application/pdf\r\n");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(
        install.dir.filePath(u"list.txt"_s),
        (server.url(u"/two"_s) + u'\n' + server.url(u"/jp"_s) + u'\n' + server.url(u"/doc.pdf"_s)).toUtf8()));
    // True for the formats made from printed pages: PDF and the page images. The others are made
    // from the page in the browser, which a served PDF does not give them.
    const bool paged = format != u"html"_s && format != u"screenshot"_s && format != u"mhtml"_s;
    const QStringList arguments{u"--batch=list.txt"_s,  u"--output-dir=out"_s, u"--format="_s + format,
                                u"--delay=0"_s,         u"--naming=title"_s,   u"--report=r.csv"_s,
                                u"--engine="_s + engine};
    // In the formats without printed pages the third entry, the served PDF, cannot be done, so the
    // run ends with 1.
    QCOMPARE(run(install, arguments), paged ? 0 : 1);
    QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    QCOMPARE(rows.size(), 3);
    QStringList named;
    for (const TReportRow &row : std::as_const(rows)) {
        if (row.status != u"ok"_s)
            continue;
        qint64 bytes = 0;
        for (const QString &file : row.files) {
            named.append(QFileInfo(file).fileName());
            bytes += QFileInfo(install.dir.filePath(file)).size();
        }
        // An entry may have several files, one per page; its byte count is the sum of their sizes.
        QCOMPARE(bytes, row.bytes);
    }
    named.sort();
    // The folder and the ok rows name exactly the same files: nothing is left over, nothing is
    // missing.
    QCOMPARE(install.outFiles(), named);
    // The first page prints on two sheets, so a page-image format gives two files; a PDF or any of
    // the others holds everything in one.
    QCOMPARE(rows.at(0).files.size(), BatchFormatHasPagesName(format) ? 2 : 1);
    // value(0) gives an empty name when the row has no files, so the check below fails with a
    // message instead of reading past the list.
    const QString jp = QFileInfo(rows.at(1).files.value(0)).fileName();
    QVERIFY2(jp.startsWith(u"000002 日本語のページ"_s) && jp.toUtf8().size() <= 255, qPrintable(jp));
    if (!paged) {
        QCOMPARE(rows.at(2).status, u"failed"_s);
        QCOMPARE(rows.at(2).error, u"the address serves a file (application/pdf), not a page"_s);
    } else if (format == u"pdf"_s) {
        // A served PDF is passed on byte for byte and not printed again.
        QCOMPARE(readAll(install.dir.filePath(rows.at(2).files.value(0))), document);
    } else {
        // One image for each page of the served document.
        QCOMPARE(rows.at(2).files.size(), 3);
    }
    // The served file's name gives the title without its extension.
    if (paged)
        QCOMPARE(rows.at(2).files.value(0).count(u".pdf"_s), format == u"pdf"_s ? 1 : 0);
    // A saved page starts with the UTF-8 mark, so that programs that open it do not have to guess
    // the encoding.
    if (format == u"html"_s)
        QVERIFY(readAll(install.dir.filePath(rows.at(0).files.value(0))).startsWith("\xEF\xBB\xBF<html>"));
    if (!resume)
        return;
    // A page image deleted since: the entry is done again, the others are not.
    QVERIFY(QFile::remove(install.dir.filePath(rows.at(0).files.last())));
    // All three entries were ok before. Only the one that lacks a file is done again, and this
    // time all succeed.
    QCOMPARE(run(install, arguments + QStringList{u"--resume"_s}), 0);
    rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    // The three old rows and one new one for entry 1.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.last().index, 1);
    QCOMPARE(rows.last().status, u"ok"_s);
    for (const QString &file : rows.last().files)
        QVERIFY(QFile::exists(install.dir.filePath(file)));
    // Another format redoes them all.
    QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=png"_s, u"--delay=0"_s,
                           u"--naming=title"_s, u"--report=r.csv"_s, u"--resume"_s, u"--engine="_s + engine}),
             0);
    // Three more rows on top of the four: results in another format do not count as done.
    QCOMPARE(DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false).size(), 7);
}

void TestBatchCommandLine::fullFolderFailsEntriesAndKeepsFiles() {
    if (::geteuid() != 0)
        QSKIP("the full folder is a small tmpfs in a mount namespace of the run's own, which needs root");
    TLoopbackServer server;
    QVERIFY(server.listen());
    QStringList entries;
    // Three full pages would already need the whole folder, so some of the six must fail. The text
    // is in a comment, which fills the file without any layout work.
    for (int i = 1; i <= 6; ++i) {
        // About a megabyte each, in a folder of three.
        server.setPage("/" + QByteArray::number(i), "<html><head><title>P" + QByteArray::number(i) +
                                                        "</title></head><body>p<!--" +
                                                        QByteArray(1000 * 1000, 'x') + "--></body></html>");
        entries.append(server.url(u"/%1"_s.arg(i)));
    }
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8()));
    // "out" is the small folder here, while the report lies beside it on the ordinary disk, so
    // every row can still be written when "out" is full.
    QCOMPARE(runOnSmallDisk(install, u"3m"_s,
                            {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s,
                             u"--naming=title"_s, u"--report=r.csv"_s}),
             1);
    const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    QCOMPARE(rows.size(), entries.size());
    QStringList written;
    int full = 0;
    for (const TReportRow &row : rows) {
        if (row.status != u"ok"_s) {
            QVERIFY2(row.error.contains(u"No space left on device"_s), qPrintable(row.error));
            ++full;
            continue;
        }
        QCOMPARE(row.files.size(), 1);
        const QString name = QFileInfo(row.files.first()).fileName();
        // The small folder is gone with its namespace by now, so the files are measured in the
        // copy that was kept.
        QCOMPARE(QFileInfo(install.dir.filePath(u"kept/"_s + name)).size(), row.bytes);
        written.append(name);
    }
    // Both sides must occur: with no failure the folder was never full, and with nothing but
    // failures nothing would show that earlier files are kept.
    QVERIFY2(full > 0 && full < entries.size(), qPrintable(QString::number(full)));
    // Nothing half-written is left, under its own name or another.
    QCOMPARE(QDir(install.dir.filePath(u"kept"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             written);
}

// The list comes through standard input, and the report is held by one run at a time. The held
// page keeps the first run alive while the second one tries.
void TestBatchCommandLine::standardInputListAndOneRunPerReport() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    serveSlowAndFine(server);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    const QStringList arguments = {u"--batch=-"_s, u"--output-dir=out"_s, u"--format=html"_s,
                                   u"--delay=0"_s, u"--naming=title"_s,   u"--report=r.csv"_s};
    QProcess first;
    install.start(first, arguments);
    QVERIFY(first.waitForStarted());
    // An empty line stands between the addresses; it takes no number, so /fine is entry 2.
    first.write((server.url(u"/slow"_s) + u"\n\n"_s + server.url(u"/fine"_s) + u"\n"_s).toUtf8());
    // The end of the input is the end of the list.
    first.closeWriteChannel();
    // While the first run waits on its page, a second one on the same report
    // (into a folder of its own) is refused.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() > 0, 30000);
    QProcess second;
    QStringList secondArguments = arguments;
    // The argument at 1 is the output folder. With a different one, only the shared report can be
    // the cause of the refusal.
    secondArguments.replace(1, u"--output-dir=out2"_s);
    install.start(second, secondArguments);
    // The second run gets an empty input, so it cannot be left waiting for a list.
    second.closeWriteChannel();
    QVERIFY(finished(second));
    // The same code as for a faulty command line: the run is refused and does no entry.
    QCOMPARE(second.exitCode(), 2);
    QVERIFY2(second.readAllStandardError().contains("is being written by another run"),
             "the second run names the report in use");
    // Lets the first run end normally, which shows that the refused one did not disturb it.
    server.release();
    QVERIFY(finished(first));
    QCOMPARE(first.exitCode(), 0);
    const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(install.outFiles(), (QStringList{u"000001 Slow.html"_s, u"000002 Fine.html"_s}));
}

// Pages whose every row has a colour of its own, with the scroll to the end
// on (the stored default): a picture starts at the page's top, and every row
// of a full-page picture is the page's same row.
void TestBatchCommandLine::screenshotRowsAreThePagesRows() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    // Exactly one view high, a height that is no multiple of the view or of a block, and one that
    // is cut at 16384.
    const QList<int> heights{600, 5051, 20000};
    QStringList entries;
    for (const int height : heights) {
        // Blocks of 256 rows: green counts the blocks, red the rows in a block.
        QByteArray blocks;
        // The last block holds only what is left: 5051 rows are 19 blocks of 256 and one of 187.
        // Its gradient still spans 256 pixels, so its rows have the same colours as the first rows
        // of a full block.
        for (int top = 0; top < height; top += 256)
            blocks += "<div style='height: " + QByteArray::number(qMin(256, height - top)) +
                      "px; background: linear-gradient(rgb(0, " + QByteArray::number(top >> 8) +
                      ", 128) 0px, rgb(255, " + QByteArray::number(top >> 8) + ", 128) 256px)'></div>";
        server.setPage("/rows" + QByteArray::number(height), "<html><head><title>Rows</title></head>"
                                                             "<body style='margin: 0'>" +
                                                                 blocks + "</body></html>");
        entries.append(server.url(u"/rows%1"_s.arg(height)));
    }
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8()));
    // Both rounds write the same file names into the same folder, which is why each image is
    // deleted after its check.
    for (const bool fullPage : {false, true}) {
        QStringList arguments{u"--batch=list.txt"_s, u"--output-dir=out"_s,   u"--format=screenshot"_s,
                              u"--delay=0"_s,        u"--viewport=800x600"_s, u"--naming=custom:shot"_s};
        if (fullPage)
            arguments.append(u"--full-page"_s);
        QCOMPARE(run(install, arguments), 0);
        for (int i = 0; i < heights.size(); ++i) {
            const QString name = u"out/%1 shot.png"_s.arg(i + 1, 6, 10, QChar(u'0'));
            const QImage image(install.dir.filePath(name));
            // A view is always 600 rows; a full page is as high as the page, up to 16384.
            QCOMPARE(image.height(), fullPage ? qMin(heights.at(i), 16384) : 600);
            // 97 has no factor in common with 256, so the samples fall on different rows of the
            // blocks instead of the same ones again and again.
            for (int y = 0; y < image.height(); y += 97) {
                const QColor pixel = image.pixelColor(400, y);
                // Row y must have red y modulo 256 and green y divided by 256. Row 970 is 3 times
                // 256 plus 202, so red is 202 and green 3. Red may be off by 2, as a gradient is
                // rounded; green is flat within a block and must be exact.
                QVERIFY2(qAbs(pixel.red() - (y & 255)) <= 2 && pixel.green() == ((y >> 8) & 255),
                         qPrintable(u"%1, row %2: %3"_s.arg(name).arg(y).arg(pixel.name())));
            }
            // A later run that failed to write its image would otherwise be judged by this one.
            QVERIFY(QFile::remove(install.dir.filePath(name)));
        }
    }
}

// A page kept as one archive with its picture: opened from the file once
// its server is gone, it still shows the picture. The one-shot command line
// writes one too.
void TestBatchCommandLine::archiveOpensOffline() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // The picture is made in memory and served as a PNG, so the test needs no image file.
    QImage red(200, 150, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(red.save(&buffer, "PNG"));
    {
        // The server lives only in this block. When the archive is opened below, the picture can
        // no longer come from the network.
        TLoopbackServer server;
        QVERIFY(server.listen());
        server.setPage("/red.png", png, "Content-Type: image/png\r\n");
        server.setPage("/page", "<html><head><title>Kept</title></head><body style='margin: 0'>"
                                "<img src='/red.png' style='display: block'></body></html>");
        QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(u"/page"_s).toUtf8()));
        QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=mhtml"_s,
                               u"--delay=0"_s, u"--naming=title"_s}),
                 0);
        // The one-shot command line takes the format from the file's ending; the page is the same
        // as in the batch above.
        QCOMPARE(run(install, {u"-input="_s + server.url(u"/page"_s), u"-output=kept/page.mht"_s}), 0);
    }
    QCOMPARE(install.outFiles(), QStringList{u"000001 Kept.mhtml"_s});
    QVERIFY(readAll(install.dir.filePath(u"kept/page.mht"_s)).contains("Content-Type: image/png"));
    // The list now names the archive itself. The address is encoded because the file name contains
    // a space.
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                     QUrl::fromLocalFile(install.dir.filePath(u"out/000001 Kept.mhtml"_s)).toEncoded()));
    QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=shots"_s, u"--format=screenshot"_s,
                           u"--delay=0"_s, u"--naming=custom:offline"_s, u"--viewport=400x300"_s}),
             0);
    const QImage shot(install.dir.filePath(u"shots/000001 offline.png"_s));
    // The picture covers 200 by 150 pixels from the top left corner, so this point is inside it.
    QCOMPARE(shot.pixelColor(100, 75), QColor(Qt::red));
    // Outside the picture the page is white, so red here would mean that something other than the
    // page was captured.
    QCOMPARE(shot.pixelColor(300, 250), QColor(Qt::white));
}

void TestBatchCommandLine::hangingPageTimesOut() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    serveSlowAndFine(server);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // The hanging page comes first, so the run has to get past it to reach the good one.
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                     (server.url(u"/slow"_s) + u"\n"_s + server.url(u"/fine"_s)).toUtf8()));
    QByteArray errors;
    // One retry, so the hanging entry is tried twice before it is given up; the run then ends with
    // 1.
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0"_s,
                  u"--timeout=2"_s, u"--retries=1"_s, u"--report=r.jsonl"_s},
                 &errors),
             1);
    const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.jsonl"_s)), true);
    QCOMPARE(rows.size(), 2);
    // The row is looked up by its number, so the test does not depend on which entry was written
    // first.
    const TReportRow &slow = rows.at(0).index == 1 ? rows.at(0) : rows.at(1);
    QCOMPARE(slow.status, u"timeout"_s);
    // Two attempts of 2 s each.
    QVERIFY2(slow.milliseconds >= 4000, qPrintable(QString::number(slow.milliseconds)));
    // The entry that timed out left no file, and the one after it was still done.
    QCOMPARE(install.outFiles(), QStringList{u"000002 Fine.pdf"_s});
    server.release();
}

void TestBatchCommandLine::terminatedRunKeepsItsReport_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("code");
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGHUP (the terminal went)") << int(SIGHUP) << 129;
    QTest::newRow("SIGKILL, then resumed") << int(SIGKILL) << -2;
}

void TestBatchCommandLine::terminatedRunKeepsItsReport() {
    QFETCH(int, signalNumber);
    QFETCH(int, code);
    TLoopbackServer server;
    QVERIFY(server.listen());
    serveSlowAndFine(server);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                     (server.url(u"/fine"_s) + u"\n"_s + server.url(u"/slow"_s)).toUtf8()));
    // The time-out of 60 seconds is longer than the wait for the first row, so the second page is
    // still hanging when the signal comes.
    const QStringList arguments = {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s,
                                   u"--delay=0"_s,        u"--timeout=60"_s,     u"--report=r.csv"_s};
    QProcess process;
    install.start(process, arguments);
    // Stopped while the second page hangs, after the first one's row.
    const QString report = install.dir.filePath(u"r.csv"_s);
    // Waits until the first row can be read from disk, since that row is what the signal must not
    // lose.
    QTRY_VERIFY_WITH_TIMEOUT(DecodeReport(readAll(report), false).size() == 1, 30000);
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(finished(process, 20000));
    if (code >= 0) {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), code);
    }
    // The entry that was under way has no row at all, not even a failed one, so a resumed run
    // takes it up again.
    QList<TReportRow> rows = DecodeReport(readAll(report), false);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().index, 1);
    // A killed copy leaves its mark on the folder, which the next copy clears.
    QStringList files = install.outFiles();
    // Only SIGKILL leaves the mark; after the other signals the list is compared as it is, so a
    // mark left there would fail the test.
    if (signalNumber == SIGKILL)
        files.removeIf([](const QString &name) { return name.startsWith(u".glintpage-run-"_s); });
    QCOMPARE(files, QStringList{u"000001 Fine.html"_s});
    // Resumed, the hanging page is done once it answers; the first is not done again.
    server.release();
    // From here on the page is answered whole, so the resumed run is not held up a second time.
    server.setPage("/slow", "<html><head><title>Slow</title></head><body>done</body></html>");
    QCOMPARE(run(install, arguments + QStringList{u"--resume"_s}), 0);
    rows = DecodeReport(readAll(report), false);
    // One row from the stopped run and one from the resumed run; a repeated first entry would make
    // it three.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).index, 2);
    QCOMPARE(install.outFiles(), (QStringList{u"000001 Fine.html"_s, u"000002 Slow.html"_s}));
}

void TestBatchCommandLine::terminatedWhileRasterisingLeavesNoPage_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("TIFF") << u"tiff"_s;
    QTest::newRow("PNG") << u"png"_s;
}

// An entry's page images are all there with its row, or none is left under
// a final name: a run stopped half-way through a long document takes back
// the pages both rendering processes wrote.
void TestBatchCommandLine::terminatedWhileRasterisingLeavesNoPage() {
    QFETCH(QString, format);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // A local page, so no server is needed; the list names it relative to the working folder.
    QVERIFY(writeAll(install.dir.filePath(u"long.html"_s), LongPage()));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), "long.html\n"));
    QProcess process;
    install.start(process, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format="_s + format,
                            u"--delay=0"_s, u"--report=r.csv"_s, u"--verbose"_s});
    // Page images end in a number such as -000001, so "-0000" finds them. Ten of them show that
    // the drawing is well under way while the long document is not finished.
    QTRY_VERIFY_WITH_TIMEOUT(install.outFiles().filter(u"-0000"_s).size() >= 10, 120000);
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(finished(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 128 plus 15, the number of SIGTERM: the run handled the signal and ended by itself.
    QCOMPARE(process.exitCode(), 143);
    // The folder is quite empty: no page image, no part file and no mark of the run.
    QCOMPARE(install.outFiles(), QStringList());
    // Without a row the entry counts as not done, which agrees with the empty folder.
    QCOMPARE(DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false).size(), 0);
    // Asked for, the run says where the engine's own messages went.
    const QByteArray said = "glintpage: the browser engine's own messages go to " +
                            install.dir.filePath(u"debug.log"_s).toUtf8() + '\n';
    // The line must be the first on stderr, before anything said about the entries.
    QVERIFY(process.readAllStandardError().startsWith(said));
}

// The renderer of a page dies while the page loads: its entry fails with
// the reason, and the next entry gets a renderer of its own.
void TestBatchCommandLine::crashedRendererFailsItsEntry() {
    QFETCH(QString, engine);
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setPage("/spin",
                   "<html><head><title>Spin</title></head><body><script>for (;;) {}</script></body></html>");
    server.setPage("/fine", "<html><head><title>Fine</title></head><body>fine</body></html>");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                     (server.url(u"/spin"_s) + u'\n' + server.url(u"/fine"_s)).toUtf8()));
    QProcess process;
    install.start(process,
                  {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s,
                   u"--retries=0"_s, u"--naming=title"_s, u"--report=r.csv"_s, u"--engine="_s + engine});
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() > 0, 30000);
    // Killed while the page's script runs, so its document is in: on a slow
    // machine a renderer found earlier may still wait for the document, and
    // a navigation that loses it is only told aborted. The spinning one is
    // the one whose processor time grows; it alone is killed, as the page's
    // renderer dies, and the engine's other processes live on.
    const auto busy = [](qint64 pid) {
        // A process's status fields from its state on: they follow the
        // command's name in brackets, which may hold blanks.
        const QByteArray stat = readAll(u"/proc/%1/stat"_s.arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // utime and stime, the 14th and 15th fields, the 12th and 13th after the state.
        return fields.size() > 12 && fields.at(11).toLongLong() + fields.at(12).toLongLong() >= 20;
    };
    const auto spinning = [&] {
        const QList<qint64> all = RenderersUnder(process.processId());
        return std::any_of(all.cbegin(), all.cend(), busy);
    };
    QTRY_VERIFY_WITH_TIMEOUT(spinning(), 60000);
    for (const qint64 pid : RenderersUnder(process.processId())) {
        if (busy(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    QVERIFY(finished(process));
    QCOMPARE(process.exitCode(), 1);
    const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).status, u"failed"_s);
    QVERIFY2(rows.at(0).error.contains(u"renderer"_s), qPrintable(rows.at(0).error));
    QVERIFY2(rows.at(1).status == u"ok"_s, qPrintable(rows.at(1).error));
    QCOMPARE(install.outFiles(), QStringList{u"000002 Fine.html"_s});
}

// The embedded engine's profile is held through a lock file in the runtime folder. The test takes
// that lock itself and then runs the program twice: once as it is, and once with a profile of its
// own.
void TestBatchCommandLine::profileInUseExitsWithThree() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), "page.html\n"));
    // A copy of the program holding the lock, as a running window does.
    QFile lock(install.runtime() + u"/QUILLAN_Glintpage"_s);
    QVERIFY(lock.open(QIODevice::ReadWrite));
    // A shared lock that does not wait. It stays until the end of the test, so the second run
    // below also meets it and must do without the stored profile.
    QCOMPARE(::flock(lock.handle(), LOCK_SH | LOCK_NB), 0);
    QProcess process;
    install.start(process, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s});
    QVERIFY(finished(process));
    QCOMPARE(process.exitCode(), 3);
    // The refusal has to tell the user the option that helps.
    QVERIFY(process.readAllStandardError().contains("add --fresh-profile"));
    // The same QProcess is used again and keeps the environment and working folder set on it
    // before, which the relative list name needs.
    process.start(install.program(),
                  {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--fresh-profile"_s});
    QVERIFY(finished(process));
    QCOMPARE(process.exitCode(), 0);
}

// The first shard goes to the first copy and the last to the second; an empty list means that
// neither copy gets one.
void TestBatchCommandLine::secondCopyIntoOneFolder_data() {
    QTest::addColumn<QString>("secondList");
    QTest::addColumn<QStringList>("shards");
    QTest::addColumn<int>("code");
    QTest::newRow("another list") << u"other.txt"_s << QStringList{} << 2;
    QTest::newRow("the same list again") << u"list.txt"_s << QStringList{} << 2;
    // Shard 1 is the held page and shard 2 the other one. The two share no entry, so the second
    // copy may run to its end beside the first.
    QTest::newRow("another shard of the same list") << u"list.txt"_s << QStringList{u"1/2"_s, u"2/2"_s} << 0;
    // The same entries would be written twice, so being a shard does not help here.
    QTest::newRow("the same shard of the same list") << u"list.txt"_s << QStringList{u"1/2"_s, u"1/2"_s} << 2;
}

// Two copies started on one folder: the second is refused at once, naming the
// first, unless it is another shard of the same list.
void TestBatchCommandLine::secondCopyIntoOneFolder() {
    QFETCH(QString, secondList);
    QFETCH(QStringList, shards);
    QFETCH(int, code);
    TLoopbackServer server;
    QVERIFY(server.listen());
    serveSlowAndFine(server);
    server.setPage("/other", "<html><head><title>Other</title></head><body>other</body></html>");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // Entry 1 (shard 1 of 2) holds the first copy until the server lets go.
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                     (server.url(u"/slow"_s) + u'\n' + server.url(u"/fine"_s)).toUtf8()));
    QVERIFY(writeAll(install.dir.filePath(u"other.txt"_s), server.url(u"/other"_s).toUtf8()));
    // Each copy has a fresh profile; otherwise the second would be refused because the profile is
    // in use, not because of the folder.
    const QStringList common{u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s, u"--fresh-profile"_s};
    QProcess first;
    QStringList firstArguments = common + QStringList{u"--batch=list.txt"_s};
    if (!shards.isEmpty())
        firstArguments.append(u"--shard="_s + shards.first());
    install.start(first, firstArguments);
    // The first copy's mark in the folder is what the second one checks, so the second must not
    // start before it is there.
    QTRY_VERIFY_WITH_TIMEOUT(!install.outFiles().filter(u".glintpage-run-"_s).isEmpty(), 60000);
    QStringList secondArguments = common + QStringList{u"--batch="_s + secondList};
    if (!shards.isEmpty())
        secondArguments.append(u"--shard="_s + shards.last());
    QByteArray errors;
    // The first copy is still held by the server while this runs, so the second has to end without
    // waiting for it.
    QCOMPARE(run(install, secondArguments, &errors), code);
    if (code == 2) {
        // A single line on stderr: one refusal and nothing after it.
        QCOMPARE(errors.count('\n'), 1);
        // The first copy is named by its process number, so a user can find it.
        const QByteArray named =
            "another copy of the program (process " + QByteArray::number(first.processId());
        QVERIFY2(errors.contains(QByteArray(named + ", list ")), errors.constData());
        // No entry of the refused copy was done.
        QVERIFY(!QFile::exists(install.dir.filePath(u"out/000001 Other.html"_s)));
    } else {
        QVERIFY(QFile::exists(install.dir.filePath(u"out/000002 Fine.html"_s)));
    }
    // Only now can the first copy finish, after the second has met it in all cases.
    server.release();
    QVERIFY(finished(first, 120000));
    QVERIFY_EXIT(first, 0);
    // The first copy wrote its own entries; no copy's mark is left behind.
    QVERIFY(readAll(install.dir.filePath(u"out/000001 Slow.html"_s)).contains("<title>Slow</title>"));
    // Looks for any name with the program's prefix, so a part file left behind would be found as
    // well as a mark.
    QVERIFY(install.outFiles().filter(u".glintpage-"_s).isEmpty());
}

// The report is the same in each row; what differs is the list, the folder or the bytes appended
// to it.
void TestBatchCommandLine::resumeTakesOnlyItsOwnWholeReport_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("another list") << u"other.txt"_s << u"out"_s << QByteArray()
                                  << QByteArray("it is the report of another list: its entry 1 is ");
    QTest::newRow("another output folder") << u"list.txt"_s << u"elsewhere"_s << QByteArray()
                                           << QByteArray(", not to the output folder elsewhere");
    QTest::newRow("a quote that never closes")
        << u"list.txt"_s << u"out"_s << QByteArray("9,\"x,y\n1,a,b\n")
        << QByteArray("line 6 opens a quote that never closes (it cannot be read whole)");
}

// A resumed run trusts only its own list's report about its own folder, read
// whole; anything else is refused before a page loads, and nothing is skipped.
void TestBatchCommandLine::resumeTakesOnlyItsOwnWholeReport() {
    QFETCH(QString, list);
    QFETCH(QString, folder);
    QFETCH(QByteArray, appended);
    QFETCH(QByteArray, reason);
    TLoopbackServer server;
    QVERIFY(server.listen());
    // Only the pages of the first list are served. Those of the other one need not exist, because
    // the run is refused before it loads anything.
    QStringList mine;
    QStringList others;
    for (int i = 1; i <= 4; ++i) {
        server.setPage("/m" + QByteArray::number(i), "<html><head><title>M" + QByteArray::number(i) +
                                                         "</title></head><body>m</body></html>");
        mine.append(server.url(u"/m%1"_s.arg(i)));
        others.append(server.url(u"/o%1"_s.arg(i)));
    }
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), mine.join(u'\n').toUtf8()));
    QVERIFY(writeAll(install.dir.filePath(u"other.txt"_s), others.join(u'\n').toUtf8()));
    const QStringList common{u"--format=html"_s, u"--delay=0"_s, u"--report=r.csv"_s};
    // A complete first run, whose report and four files the refused run must leave alone.
    QCOMPARE(run(install, common + QStringList{u"--batch=list.txt"_s, u"--output-dir=out"_s}), 0);
    const QString report = install.dir.filePath(u"r.csv"_s);
    QVERIFY(writeAll(report, readAll(report) + appended));
    // Read after the bytes were appended, so the comparison below is with what the refused run
    // really found.
    const QByteArray before = readAll(report);
    QByteArray errors;
    QCOMPARE(run(install,
                 common + QStringList{u"--batch="_s + list, u"--output-dir="_s + folder, u"--resume"_s},
                 &errors),
             2);
    // The message starts the same way in all cases; only the reason after it depends on the row.
    QVERIFY2(errors.startsWith("glintpage: --resume: the report r.csv is not taken: ") &&
                 errors.contains(reason),
             errors.constData());
    // The refused run neither appended to the report nor began it anew.
    QCOMPARE(readAll(report), before);
    QCOMPARE(install.outFiles().size(), 4);
    // The other folder may have been made while the options were checked, but nothing may be in
    // it.
    QVERIFY(!QDir(install.dir.filePath(u"elsewhere"_s)).exists() ||
            QDir(install.dir.filePath(u"elsewhere"_s)).isEmpty());
}

// The end of a name depends on the format: a page image has its page number, a screenshot is a PNG
// without one, and the others end in the format's own name.
void TestBatchCommandLine::rerunsReplaceEachEntrysFiles_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    for (const char *format : {"pdf", "png", "html", "screenshot", "mhtml"})
        QTest::newRow(format) << QString::fromLatin1(format)
                              << (qstrcmp(format, "png") == 0 ? u"-000001.png"_s
                                  : qstrcmp(format, "screenshot") == 0
                                      ? u".png"_s
                                      : u"."_s + QString::fromLatin1(format));
}

// The same list, with one address twice in a row, run three times into one
// folder: each time one set of files per entry, the new one, under the page's
// title, readable as every other output is.
void TestBatchCommandLine::rerunsReplaceEachEntrysFiles() {
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    TLoopbackServer server;
    QVERIFY(server.listen());
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // Three entries: the same address twice and a local page. The two equal ones get different
    // names through their positions.
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                     (server.url(u"/same"_s) + u'\n' + server.url(u"/same"_s) + u"\npage.html\n").toUtf8()));
    // One file for each entry, with the title Capture Me of the local page that TInstall provides.
    const QStringList expected{u"000001 Same"_s + suffix, u"000002 Same"_s + suffix,
                               u"000003 Capture Me"_s + suffix};
    for (int run = 1; run <= 3; ++run) {
        // The first run's page is long: as page images it leaves more pages than later runs make.
        const QByteArray body = "run " + QByteArray::number(run) +
                                (run == 1 ? "<div style='height:3000px'></div>end" : QByteArray());
        server.setPage("/same", "<html><head><title>Same</title></head><body>" + body + "</body></html>");
        // The loop's counter is also called run and hides the method, hence this->.
        QCOMPARE(this->run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format="_s + format,
                                     u"--delay=0"_s, u"--naming=title"_s, u"--report=r.csv"_s}),
                 0);
        const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
        // The report is begun anew without --resume, so it holds three rows after every run and
        // not six or nine.
        QCOMPARE(rows.size(), 3);
        QStringList named;
        for (const TReportRow &row : rows) {
            for (const QString &file : row.files)
                named.append(QFileInfo(file).fileName());
        }
        // Every file is its row's; after the long first run, one page each.
        QCOMPARE(install.outFiles(), named);
        // The first run is left out because its long page may give several page images; from the
        // second run on these must be gone.
        if (run > 1)
            QCOMPARE(named, expected);
        QCOMPARE(rows.at(1).title, u"Same"_s);
        QCOMPARE(rows.at(0).httpStatus, 200);
        // A local file has no HTTP status.
        QCOMPARE(rows.at(2).httpStatus, 0);
        for (const QString &name : std::as_const(named)) {
            struct stat status {};
            QCOMPARE(::stat(QFile::encodeName(install.dir.filePath(u"out/"_s + name)).constData(), &status),
                     0);
            // The mask can only be read by setting it, so it is set to 0 and put back at once.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // With a mask of 022 the files must have 0644, like any file a program creates in the
            // ordinary way, and not the narrower rights of a temporary file.
            QCOMPARE(status.st_mode & 0777, 0666 & ~mask);
        }
        // In these two formats the page's text can be found in the file, so the second entry's
        // file must hold the text of this run and not of an earlier one.
        if (format == u"html"_s || format == u"mhtml"_s)
            QVERIFY(readAll(install.dir.filePath(u"out/"_s + expected.at(1)))
                        .contains(QByteArray("run " + QByteArray::number(run))));
    }
}

// A folder that fills while a document's pages are drawn: the entry fails and
// none of its pages is left, as the page before it is kept whole.
void TestBatchCommandLine::folderFilledWhileDrawingLeavesNoPage() {
    if (::geteuid() != 0)
        QSKIP("the full folder is a small tmpfs in a mount namespace of the run's own, which needs root");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // The run gets its own copy of the program for the second rendering process, so this test
    // covers pages drawn by both.
    QVERIFY(install.withRasterHelper());
    QVERIFY(writeAll(install.dir.filePath(u"long.html"_s), LongPage()));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), "page.html\nlong.html\n"));
    // BMP is not compressed, so the single page of the first entry fits into two megabytes and the
    // many pages of the second do not.
    QCOMPARE(runOnSmallDisk(install, u"2m"_s,
                            {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=bmp"_s, u"--delay=0"_s,
                             u"--retries=0"_s, u"--report=r.csv"_s}),
             1);
    const QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).status, u"ok"_s);
    QCOMPARE(rows.at(1).status, u"failed"_s);
    QVERIFY2(rows.at(1).error.contains(u"No space left on device"_s), qPrintable(rows.at(1).error));
    // Hidden files are listed too, since a part file has a name that begins with a dot.
    const QStringList left = QDir(install.dir.filePath(u"kept"_s)).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{u"000001 Capture Me-000001.bmp"_s});
}

// A log given as the list: its lines become failed rows in slices, so a
// SIGTERM is heard long before the last of them.
void TestBatchCommandLine::junkListLetsSignalsIn() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // Enough lines that the signal arrives while most of them are still to come.
    constexpr int kLines = 100000;
    QByteArray list;
    // The scheme is refused without loading anything, so the lines cost almost nothing and the
    // program hardly waits between them.
    for (int i = 0; i < kLines; ++i)
        list += "ftp://junk.invalid/line-" + QByteArray::number(i) + '\n';
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), list));
    QProcess process;
    install.start(process, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s,
                            u"--fresh-profile"_s, u"--report=r.csv"_s});
    QVERIFY(process.waitForStarted());
    // A report of this size already has rows besides its header, so the run is in the middle of
    // the list.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(install.dir.filePath(u"r.csv"_s)).size() > 1000, 60000);
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(finished(process, 120000));
    QVERIFY_EXIT(process, 143);
    const qsizetype rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false).size();
    // Some rows but not all: the run had begun, and it stopped at the signal and not at the end of
    // the list.
    QVERIFY2(rows > 0 && rows < kLines, qPrintable(QString::number(rows)));
}

// A page that closes its own window once loaded is what it showed.
void TestBatchCommandLine::pageThatClosesItselfIsCaptured() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    // The page has nothing but its background, so any point of the picture shows whether it was
    // captured.
    server.setPage("/closer", "<html><head><title>Closer</title></head><body style='background:#0000ff'>"
                              "<script>window.onload = () => window.close();</script></body></html>");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(u"/closer"_s).toUtf8()));
    QByteArray errors;
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=screenshot"_s, u"--delay=0"_s,
                  u"--timeout=60"_s, u"--viewport=400x300"_s},
                 &errors),
             0);
    const QImage shot(install.dir.filePath(u"out/000001 Closer.png"_s));
    // The picture must have the full size of the view although the window that showed the page was
    // closed.
    QCOMPARE(shot.size(), QSize(400, 300));
    QCOMPARE(shot.pixelColor(200, 150), QColor(0, 0, 255));
}

// The program killed while its second rendering process draws a long
// document: that process ends with it, and does not go on drawing.
void TestBatchCommandLine::killedProgramLeavesNoRasterProcess() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(install.withRasterHelper());
    QVERIFY(writeAll(install.dir.filePath(u"long.html"_s), LongPage()));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), "long.html\n"));
    QProcess process;
    install.start(process, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=png"_s, u"--delay=0"_s,
                            u"--fresh-profile"_s});
    // Ten finished pages show that both processes are drawing and that the second one exists.
    QTRY_VERIFY_WITH_TIMEOUT(install.outFiles().filter(u"-0000"_s).size() >= 10, 120000);
    // The second process is a child of the program, running our copy of it.
    const QString helper = install.dir.filePath(u"glintpage-raster"_s);
    QString helperPid;
    // Every process is asked which file it runs; the link /proc/N/exe cannot be read for some of
    // them and is then empty, which does not match.
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        if (QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget() == helper)
            helperPid = pid;
    }
    QVERIFY(!helperPid.isEmpty());
    ::kill(pid_t(process.processId()), SIGKILL);
    // The killed program is waited for first; the second process gets up to ten seconds more to
    // notice.
    QVERIFY(finished(process));
    // The number may have been given to a new process in the meantime, so it is enough that the
    // process is gone or that it runs another file.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(u"/proc/%1/exe"_s.arg(helperPid)) ||
                                 QFileInfo(u"/proc/%1/exe"_s.arg(helperPid)).symLinkTarget() != helper,
                             10000);
}

// The last column lists the features whose box is not green. For the system's Chromium it must be
// empty, for the embedded engine it must hold them all.
void TestBatchCommandLine::todaysCssAsChromiumDrawsIt_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("lacking");
    const QStringList all = modernCssFeatures();
    QTest::newRow("chromium, screenshot") << u"chromium"_s << u"screenshot"_s << QStringList();
    QTest::newRow("chromium, page image") << u"chromium"_s << u"png"_s << QStringList();
    // Chromium 102 has none of them.
    QTest::newRow("embedded, screenshot") << u"embedded"_s << u"screenshot"_s << all;
    QTest::newRow("embedded, page image") << u"embedded"_s << u"png"_s << all;
}

// A page of CSS features newer than the embedded engine, each box green only
// where its feature works: the system's Chromium draws every one of them, as
// a screenshot and as a printed page.
void TestBatchCommandLine::todaysCssAsChromiumDrawsIt() {
    QFETCH(QString, engine);
    QFETCH(QString, format);
    QFETCH(QStringList, lacking);
    TLoopbackServer server;
    QVERIFY(server.listen());
    const QByteArray page = readAll(QStringLiteral(GLINTPAGE_TEST_DATA "/modern-css.html"));
    // An unreadable fixture would be served as an empty page and look like an engine without any
    // of the features, so it is ruled out first.
    QVERIFY(!page.isEmpty());
    server.setPage("/modern", page);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(u"/modern"_s).toUtf8()));
    QByteArray errors;
    // Backgrounds are turned on because the boxes are judged by their background colour, which a
    // printed page leaves out otherwise.
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format="_s + format, u"--delay=0"_s,
                  u"--viewport=800x600"_s, u"--background=on"_s, u"--engine="_s + engine},
                 &errors),
             0);
    const bool shot = format == u"screenshot"_s;
    const QImage picture(
        install.dir.filePath(shot ? u"out/000001 Modern CSS.png"_s : u"out/000001 Modern CSS-000001.png"_s));
    // A missing file gives a null image, and the boxes could not be looked up in it.
    QVERIFY(!picture.isNull());
    // A printed page has its margin of 0.4 in and draws a CSS pixel as 3/4 of a point.
    const QStringList notGreen =
        shot ? modernCssLacking(picture) : modernCssLacking(picture, 0.75, QPointF(28.8, 28.8));
    // Compared both ways: an embedded engine that learns one of the features makes the test fail
    // too, so the table has to follow.
    QCOMPARE(notGreen, lacking);
}

// Chromium killed while a page loads: that entry fails, Chromium is started
// again and the next entries are captured. Run as root, Chromium and its
// renderers belong to an unprivileged account, and a renderer has a user
// namespace of its own (its sandbox).
void TestBatchCommandLine::killedChromiumFailsOnlyItsEntry() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    serveSlowAndFine(server);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(
        install.dir.filePath(u"list.txt"_s),
        (server.url(u"/fine"_s) + u'\n' + server.url(u"/slow"_s) + u'\n' + server.url(u"/fine"_s)).toUtf8()));
    QProcess process;
    install.start(process, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0"_s,
                            u"--retries=0"_s, u"--report=r.csv"_s, u"--engine=chromium"_s});
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() >= 2 && install.outFiles().contains(u"000001 Fine.pdf"_s),
                             60000);
    const QStringList browsers = childrenOf(process.processId());
    QCOMPARE(browsers.size(), 1);
    const QString browser = browsers.first();
    if (::geteuid() == 0) {
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(u"/proc/"_s + browser).constData(), &status), 0);
        QVERIFY(status.st_uid != 0);
        const QList<qint64> renderers = RenderersUnder(browser.toLongLong());
        QVERIFY(!renderers.isEmpty());
        QVERIFY(QFileInfo(u"/proc/%1/ns/user"_s.arg(renderers.first())).symLinkTarget() !=
                QFileInfo(u"/proc/self/ns/user"_s).symLinkTarget());
    }
    ::kill(pid_t(browser.toLongLong()), SIGKILL);
    QVERIFY(finished(process, 120000));
    QCOMPARE(process.exitCode(), 1);
    QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"r.csv"_s)), false);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).status, u"failed"_s);
    QVERIFY2(rows.at(1).error.contains(u"Chromium"_s), qPrintable(rows.at(1).error));
    QVERIFY2(rows.at(2).status == u"ok"_s, qPrintable(rows.at(2).error));
    QCOMPARE(install.outFiles(), (QStringList{u"000001 Fine.pdf"_s, u"000003 Fine.pdf"_s}));
    server.release();
}

void TestBatchCommandLine::versionNamesBothEngines() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QProcess process;
    install.start(process, {u"--version"_s});
    QVERIFY(finished(process));
    QVERIFY_EXIT(process, 0);
    const QString said = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(said.contains(QRegularExpression(
                 u"\nembedded engine: Chromium 102\\.[0-9.]+ \\(Qt WebEngine 6\\.[0-9.]+\\)\n"_s)),
             qPrintable(said));
    QVERIFY2(
        said.contains(QRegularExpression(
            u"\nsystem engine \\(--engine chromium, the default where installed\\): (Chromium [0-9.]+ \\(.+\\)|not found)\n"_s)),
        qPrintable(said));
    // Runs nobody watches take the headless shell where it is installed.
    if (!QStandardPaths::findExecutable(u"chromium-headless-shell"_s).isEmpty() &&
        qEnvironmentVariableIsEmpty("GLINTPAGE_CHROMIUM"))
        QVERIFY2(said.contains(u"chromium-headless-shell)\n"_s), qPrintable(said));
    QVERIFY2(said.contains(u"\nsystem engine of the window's runs: "_s), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestBatchCommandLine)
void TestBatchCommandLine::windowLoginsReachChromium_data() {
    QTest::addColumn<QStringList>("profile");
    QTest::addColumn<QByteArray>("cookie");
    // Both cookies come, in the order in which browsers send them: the one with the longer path
    // first, so that of /account before that of /.
    QTest::newRow("the window's profile") << QStringList{} << QByteArray("kept=yes; session=42");
    // A fresh profile starts without the stored logins, so the page is asked for without any
    // cookie.
    QTest::newRow("a fresh profile") << QStringList{u"--fresh-profile"_s} << QByteArray();
}

// A login made in the window's browser (here by a run with it) is handed to
// the system's Chromium before its first page, unless a fresh profile is asked for.
void TestBatchCommandLine::windowLoginsReachChromium() {
    QFETCH(QStringList, profile);
    QFETCH(QByteArray, cookie);
    TLoopbackServer server;
    QVERIFY(server.listen());
    // Two kinds of cookie: one without an age, which lasts only as long as the browser session,
    // and one kept for an hour that applies to /account alone. Both must be handed over.
    server.setPage("/login", "<html><head><title>In</title></head><body>in</body></html>",
                   "Set-Cookie: session=42; Path=/\r\nSet-Cookie: kept=yes; Max-Age=3600; Path=/account\r\n");
    server.setPage("/account", "<html><head><title>Account</title></head><body>account</body></html>");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    // Two runs on one install, in this order: the embedded engine receives the cookies and stores
    // them, then Chromium asks for the page that shows whether it has them.
    for (const auto &[path, engine] :
         {std::pair{u"/login"_s, u"embedded"_s}, std::pair{u"/account"_s, u"chromium"_s}}) {
        QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(path).toUtf8()));
        QByteArray errors;
        // The profile option goes only to the second run; with it on the first, there would be no
        // stored login to hand over or to leave out.
        QCOMPARE(run(install,
                     QStringList{u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s,
                                 u"--delay=0"_s, u"--engine="_s + engine} +
                         (engine == u"chromium"_s ? profile : QStringList{}),
                     &errors),
                 0);
        // The handing over must not have caused a message, which would speak of logins.
        QVERIFY2(!errors.contains("logins"), errors.constData());
    }
    // The server keeps the cookie header of the last request for the page, so this is what
    // Chromium really sent.
    QCOMPARE(server.lastCookie("/account"), cookie);
}

#include "tst_batchcommandline.moc"
