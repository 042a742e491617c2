// The capture options through the real program, on pages a loopback server
// serves, with both engines where the engine can follow them: every file the
// run writes is opened and held against what the options asked.

#include "batch/batchreport.h"

#include "pdftext.h"
#include "testfiles.h"
#include "tinstall.h"
#include "tloopbackserver.h"

#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A chart drawn two seconds after the load, and a note of it in the page.
const QByteArray kLatePage =
    "<html><head><title>Late</title></head><body><p>page</p><script>setTimeout(() => {"
    " const d = document.createElement('div'); d.id = 'chart';"
    " d.style.cssText = 'width:200px;height:100px;background:rgb(255,0,0)'; d.textContent = 'CHART';"
    " document.body.appendChild(d); window.chartDone = true; }, 2000);</script></body></html>";

// What a page fetches after its load, answered when the test lets it.
const QByteArray kFetchingPage =
    "<html><head><title>Fetching</title></head><body><p>page</p><script>"
    "addEventListener('load', () => fetch('/later').then(r => r.text()).then(t => {"
    " const p = document.createElement('p'); p.textContent = t; document.body.appendChild(p); }));"
    "</script></body></html>";

// The shapes have fixed places, so expected pixels can be worked out: #box covers x 50 to 170 and
// y 600 to 680, #scheme the 20 by 20 pixels at the top left. The rest has no background, and
// #scheme turns from white to black when the page is asked for dark colours.
const QByteArray kShotPage =
    "<html><head><title>Shot</title><style>html,body{margin:0;background:transparent}"
    "#box{position:absolute;left:50px;top:600px;width:120px;height:80px;background:rgb(0,0,255)}"
    "#scheme{position:absolute;left:0;top:0;width:20px;height:20px;background:rgb(255,255,255)}"
    "@media (prefers-color-scheme: dark){#scheme{background:rgb(0,0,0)}}</style></head>"
    "<body><div id=\"scheme\"></div><div id=\"box\"></div></body></html>";

} // namespace

// Drives the program by its command line and judges it by exit code, report and files. The codes
// the tests hold it to are 0 when the entry is ok, 1 when it failed or timed out, and 2 when the
// options are refused. The install folder and the server are shared by all tests, so a test must
// clear old output before it runs the program; batch() does that for its callers.
class TestCaptureControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readiness_data();
    void readiness();
    void pageSetup_data();
    void pageSetup();
    void faultyOptionsAreRefusedBeforeAnyPage_data();
    void faultyOptionsAreRefusedBeforeAnyPage();
    void loginsGoOnlyToTheEntrysOrigin_data();
    void loginsGoOnlyToTheEntrysOrigin();
    void pictureAndLook_data();
    void pictureAndLook();
    void oneShotTakesTheOptions_data();
    void oneShotTakesTheOptions();

private:
    // Runs a batch of one address with the options; its exit code, its only row.
    int batch(const QString &address, const QStringList &options, TReportRow *row,
              QByteArray *errors = nullptr, const QProcessEnvironment &extra = {});
    QStringList outFiles() const { return FInstall.outFiles(); }

    TInstall FInstall;
    TLoopbackServer FServer;
};

void TestCaptureControls::initTestCase() {
    QVERIFY(FInstall.setUp("[Settings]\n"));
    QVERIFY(QDir().mkpath(FInstall.dir.filePath(u"home"_s)));
    QVERIFY(FServer.listen());
    FServer.setPage("/late", kLatePage);
    FServer.setPage("/fetching", kFetchingPage);
    FServer.setPage("/shot", kShotPage);
}

// Returns the program's exit code, or -3 when the address list cannot be written, a value that no
// test expects. The caller may pass nullptr for row when it wants only the exit code or the
// errors.
int TestCaptureControls::batch(const QString &address, const QStringList &options, TReportRow *row,
                               QByteArray *errors, const QProcessEnvironment &extra) {
    // What an earlier run left has to go first: an old PDF or an old report row would otherwise
    // pass for this run's.
    QDir(FInstall.dir.filePath(u"out"_s)).removeRecursively();
    QFile::remove(FInstall.dir.filePath(u"r.jsonl"_s));
    if (!writeAll(FInstall.dir.filePath(u"list.txt"_s), address.toUtf8()))
        return -3;
    // The caller's options follow the fixed ones. With no retries a failing entry is tried once,
    // so a case that waits 10 s for its time-out does not wait twice.
    const int code =
        FInstall.run(QStringList{u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--report=r.jsonl"_s,
                                 u"--retries=0"_s, u"--fresh-profile"_s, u"--naming=title"_s} +
                         options,
                     errors, extra);
    const QList<TReportRow> rows = DecodeReport(readAll(FInstall.dir.filePath(u"r.jsonl"_s)), true);
    // value(0) gives a default row when the report has none, so a missing report does not read
    // past the end of the list.
    if (row)
        *row = rows.value(0);
    return code;
}

// The delay is set to 0 by readiness(), and the chart comes 2 s after the load, so the word CHART
// reaches the PDF only if the wait itself works.
void TestCaptureControls::readiness_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("inPdf");  // text the PDF must hold
    QTest::addColumn<QString>("reason"); // the row's error, when it failed
    for (const QString &engine : {u"chromium"_s, u"embedded"_s}) {
        const QByteArray e = engine.toLatin1();
        QTest::addRow("%s, an element drawn after the load", e.constData())
            << engine << u"/late"_s << QStringList{u"--wait-for=#chart"_s} << u"ok"_s << u"CHART"_s
            << QString();
        QTest::addRow("%s, an expression that turns true", e.constData())
            << engine << u"/late"_s << QStringList{u"--wait-for-js=window.chartDone === true"_s} << u"ok"_s
            << u"CHART"_s << QString();
        // Until the chart is there the promise turns into undefined after 10 ms, so one evaluation
        // is not enough: the expression has to be evaluated again until its promise gives true.
        QTest::addRow("%s, a promise that turns true", e.constData())
            << engine << u"/late"_s
            << QStringList{u"--wait-for-js=new Promise(r => setTimeout(() => r(window.chartDone), 10))"_s}
            << u"ok"_s << u"CHART"_s << QString();
        QTest::addRow("%s, an element that never comes", e.constData())
            // Long enough for the page's load on a busy machine: the wait is what runs out.
            << engine << u"/late"_s << QStringList{u"--wait-for=#never"_s, u"--timeout=10"_s} << u"timeout"_s
            << QString() << u"the element #never did not appear within 10 s"_s;
        QTest::addRow("%s, an expression that throws", e.constData())
            << engine << u"/late"_s << QStringList{u"--wait-for-js=nothing.here"_s} << u"failed"_s
            << QString() << u"--wait-for-js: "_s;
    }
    // The page adds the text of /later only when its answer comes, a second into the run, so a PDF
    // printed at the load event would lack it.
    QTest::newRow("chromium, the network idle after a late request")
        << u"chromium"_s << u"/fetching"_s << QStringList{u"--wait-until=networkidle"_s} << u"ok"_s
        << u"fetched late"_s << QString();
}

void TestCaptureControls::readiness() {
    QFETCH(QString, engine);
    QFETCH(QString, path);
    QFETCH(QStringList, options);
    QFETCH(QString, status);
    QFETCH(QString, inPdf);
    QFETCH(QString, reason);
    // The page's late request is answered a second after the run starts,
    // long after the page's load.
    FServer.setPage("/later", "fetched late");
    // The timer fires only while this thread's event loop runs, so the wait for the program inside
    // batch() has to keep processing events; a blocking wait would hold the answer back until the
    // program gave up.
    QTimer release;
    release.setSingleShot(true);
    connect(&release, &QTimer::timeout, &FServer, &TLoopbackServer::release);
    if (path == u"/fetching"_s) {
        FServer.hold("/later");
        release.start(1000);
    }
    TReportRow row;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(batch(FServer.url(path), QStringList{u"--engine="_s + engine, u"--delay=0"_s} + options, &row),
             status == u"ok"_s ? 0 : 1);
    QCOMPARE(row.status, status);
    QVERIFY2(row.error.startsWith(reason), qPrintable(row.error));
    if (status != u"ok"_s) {
        // Nothing under the entry's name, as for every failed entry.
        QCOMPARE(outFiles(), QStringList());
        return;
    }
    QCOMPARE(row.files.size(), 1);
    QVERIFY2(PdfText(FInstall.dir.filePath(row.files.first())).contains(inPdf),
             qPrintable(PdfText(FInstall.dir.filePath(row.files.first()))));
    // The report says what was waited for.
    QVERIFY(!row.options.isEmpty());
}

void TestCaptureControls::pageSetup_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("header");
    for (const QString &engine : {u"chromium"_s, u"embedded"_s})
        QTest::addRow("%s", qPrintable(engine)) << engine << (engine == u"chromium"_s);
}

void TestCaptureControls::pageSetup() {
    QFETCH(QString, engine);
    QFETCH(bool, header);
    // The page must be longer than three sheets for --page-ranges=2-3 to have its pages: 150
    // paragraphs of 40 px make at least 6000 px, and A4 less two 20 mm margins leaves 257 mm,
    // about 970 px.
    QByteArray longPage = "<html><head><title>Long</title></head><body>";
    for (int i = 0; i < 150; ++i)
        longPage += "<p style=\"font-size:40px\">paragraph " + QByteArray::number(i) + "</p>";
    FServer.setPage("/long", longPage + "</body></html>");
    // Written for both engines: the embedded one must be refused for what it cannot do, not for a
    // file that cannot be read.
    QVERIFY(
        writeAll(FInstall.dir.filePath(u"head.html"_s),
                 "<div style=\"font-size:10px;width:100%;text-align:center\">Page <span class=\"pageNumber\">"
                 "</span> of <span class=\"totalPages\"></span></div>"));
    QStringList options{u"--engine="_s + engine, u"--delay=0"_s, u"--paper=a4"_s, u"--margins=20mm"_s,
                        u"--page-ranges=2-3"_s};
    if (header)
        options << u"--header-html=head.html"_s;
    TReportRow row;
    QCOMPARE(batch(FServer.url(u"/long"_s), options, &row), 0);
    QPdfDocument pdf;
    QCOMPARE(pdf.load(FInstall.dir.filePath(row.files.value(0))), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), 2);
    // A4, 210 x 297 mm: 595 x 842 points, give or take the engines' rounding.
    QVERIFY2(qAbs(pdf.pagePointSize(0).width() - 595.3) < 1.5 &&
                 qAbs(pdf.pagePointSize(0).height() - 841.9) < 1.5,
             qPrintable(u"%1 x %2"_s.arg(pdf.pagePointSize(0).width()).arg(pdf.pagePointSize(0).height())));
    // The line break in the two searches below keeps paragraph 1 apart from paragraphs 10 to 19
    // and 100 to 149, which begin with the same characters.
    const QString text = PdfText(FInstall.dir.filePath(row.files.value(0)));
    // Pages 2 and 3 of the page, not its first.
    QVERIFY(!text.contains(u"paragraph 0\n"_s) && !text.contains(u"paragraph 1\n"_s));
    if (header) {
        // The sheets keep their numbers from the whole page: the first sheet of the file says 2,
        // not 1. The total is not checked.
        QVERIFY2(text.contains(u"Page 2 of"_s) && text.contains(u"Page 3 of"_s), qPrintable(text.left(300)));
        return;
    }
    // The embedded engine prints no header: asked for one, it says so and prints nothing.
    QByteArray errors;
    // batch() removes the PDF of the first run before it starts the program, so the empty folder
    // shows that this run wrote nothing.
    QCOMPARE(
        batch(FServer.url(u"/long"_s), options + QStringList{u"--header-html=head.html"_s}, &row, &errors),
        2);
    QVERIFY2(errors.contains("--header-html, --footer-html: the built-in browser"), errors.constData());
    QCOMPARE(outFiles(), QStringList());
}

// Each row has one fault and is otherwise in order, so the message can only come from that option.
void TestCaptureControls::faultyOptionsAreRefusedBeforeAnyPage_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("said");
    // Two margins of 5 in take 10 in of the width, more than A4 (8.3 in) or letter (8.5 in) has.
    QTest::newRow("margins that leave no room")
        << QStringList{u"--margins=5in"_s} << "--margins: they leave no room"_ba;
    QTest::newRow("a scale out of range")
        << QStringList{u"--scale=5"_s} << "--scale: '5' is not a number from 0.1 to 2"_ba;
    QTest::newRow("ranges backwards")
        << QStringList{u"--page-ranges=3-1"_s} << "--page-ranges: '3-1' is not pages"_ba;
    QTest::newRow("a template that cannot be read")
        << QStringList{u"--footer-html=missing.html"_s}
        << "--footer-html: the file 'missing.html' cannot be read"_ba;
    QTest::newRow("a paper nobody has") << QStringList{u"--paper=b9"_s} << "--paper: 'b9' is not letter"_ba;
    QTest::newRow("a header that is none")
        << QStringList{u"--header=NoColon"_s} << "--header: 'NoColon' is not \"Name: value\""_ba;
    QTest::newRow("a user without a password") << QStringList{u"--user=ann"_s} << "--user: no password"_ba;
    QTest::newRow("padding without an element") << QStringList{u"--format=screenshot"_s, u"--padding=4"_s}
                                                << "--padding: it is room around the element"_ba;
    QTest::newRow("an element of a PDF")
        << QStringList{u"--selector=#box"_s} << "--selector: only a screenshot"_ba;
    QTest::newRow("page setup of a screenshot")
        << QStringList{u"--format=screenshot"_s, u"--paper=a4"_s} << "--paper: only PDFs and page images"_ba;
}

void TestCaptureControls::faultyOptionsAreRefusedBeforeAnyPage() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, said);
    // The server is shared and has counted the requests of earlier tests, so only the difference
    // says whether this run asked for a page.
    const int before = FServer.requestCount();
    QByteArray errors;
    QCOMPARE(batch(FServer.url(u"/late"_s), options, nullptr, &errors), 2);
    QVERIFY2(errors.contains(said), errors.constData());
    QCOMPARE(FServer.requestCount(), before);
    QCOMPARE(outFiles(), QStringList());
}

void TestCaptureControls::loginsGoOnlyToTheEntrysOrigin_data() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("chromium") << u"chromium"_s;
    QTest::newRow("embedded") << u"embedded"_s;
}

void TestCaptureControls::loginsGoOnlyToTheEntrysOrigin() {
    QFETCH(QString, engine);
    // Another origin (a second port) that the page loads a picture from.
    TLoopbackServer other;
    QVERIFY(other.listen());
    other.setPage("/pixel", "x", "Content-Type: image/gif\r\n");
    FServer.setPage("/private", "<html><head><title>Private</title></head><body><p>inside</p><img src=\"" +
                                    other.url(u"/pixel"_s).toUtf8() + "\"></body></html>");
    FServer.requireLogin("/private", "ann:s3cret-Pa55");
    const QString passwordFile = FInstall.dir.filePath(u"password.txt"_s);
    // The line break ends the file's line and is no part of the password, which the server expects
    // without it.
    QVERIFY(writeAll(passwordFile, "s3cret-Pa55\n"));
    // The fields are split by tabs: host, subdomains too, path, secure only, expiry, name, value.
    // An expiry of 0 means a session cookie, which has to be taken over and not dropped as long
    // expired.
    QVERIFY(writeAll(FInstall.dir.filePath(u"cookies.txt"_s),
                     "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n"));
    TReportRow row;
    QByteArray errors;
    QCOMPARE(batch(FServer.url(u"/private"_s),
                   {u"--engine="_s + engine, u"--delay=0"_s, u"--header=X-Token: tok-777"_s, u"--user=ann"_s,
                    u"--password-file="_s + passwordFile, u"--cookies=cookies.txt"_s},
                   &row, &errors),
             0);
    QCOMPARE(row.status, u"ok"_s);
    QVERIFY(PdfText(FInstall.dir.filePath(row.files.value(0))).contains(u"inside"_s));
    QVERIFY2(FServer.lastHead("/private").contains("X-Token: tok-777"),
             FServer.lastHead("/private").constData());
    QCOMPARE(FServer.lastCookie("/private"), "session=abc123"_ba);
    // The picture's server got neither the header nor the login.
    QTRY_VERIFY(!other.lastHead("/pixel").isEmpty());
    // The cookie is not checked here: cookies go by host and not by port, so it may reach the
    // second server too.
    QVERIFY(!other.lastHead("/pixel").contains("X-Token"));
    QVERIFY(!other.lastHead("/pixel").toLower().contains("authorization"));
    // No secret in the report, on stderr or in the engine's log.
    const QByteArray report = readAll(FInstall.dir.filePath(u"r.jsonl"_s));
    // The user name may be told, its password may not. Finding the name also proves that the
    // report was read and records the options, so the searches below do not pass on an empty one.
    QVERIFY(report.contains("\"user\":\"ann\""));
    for (const QByteArray &said : {report, errors, readAll(FInstall.dir.filePath(u"debug.log"_s))}) {
        QVERIFY(!said.contains("s3cret-Pa55"));
        QVERIFY(!said.contains("tok-777"));
        QVERIFY(!said.contains("abc123"));
    }
    // Without the login the server's refusal fails the entry.
    QCOMPARE(batch(FServer.url(u"/private"_s), {u"--engine="_s + engine, u"--delay=0"_s}, &row), 1);
    // The second run gives no login, and its 401 shows that nothing of the first run's is carried
    // over.
    QCOMPARE(row.httpStatus, 401);
    QCOMPARE(outFiles(), QStringList());
}

void TestCaptureControls::pictureAndLook_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("status");
    for (const QString &engine : {u"chromium"_s, u"embedded"_s}) {
        const QByteArray e = engine.toLatin1();
        // Padding goes on all four sides: 120 + 2 x 4 = 128 wide and 80 + 2 x 4 = 88 high, so the
        // middle of the box is at 64, 44.
        QTest::addRow("%s, an element with padding", e.constData())
            << engine << QStringList{u"--selector=#box"_s, u"--padding=4"_s} << QSize(128, 88)
            << QPoint(64, 44) << QColor(0, 0, 255) << u"ok"_s;
        // The border lies outside the 120 by 80 content, which makes 130 by 90 with 5 px a side,
        // and 2, 2 falls on the border. The size would be 120 by 80 if the style came after the
        // measuring.
        QTest::addRow("%s, the style added first", e.constData())
            << engine << QStringList{u"--selector=#box"_s, u"--style=border.css"_s} << QSize(130, 90)
            << QPoint(2, 2) << QColor(0, 255, 0) << u"ok"_s;
        QTest::addRow("%s, the script's change", e.constData())
            << engine << QStringList{u"--selector=#box"_s, u"--script=paint.js"_s} << QSize(120, 80)
            << QPoint(60, 40) << QColor(255, 255, 0) << u"ok"_s;
        QTest::addRow("%s, no element matches", e.constData())
            << engine << QStringList{u"--selector=#nothing"_s} << QSize() << QPoint() << QColor()
            << u"failed"_s;
        QTest::addRow("%s, a script that throws", e.constData())
            << engine << QStringList{u"--script=throws.js"_s} << QSize() << QPoint() << QColor()
            << u"failed"_s;
    }
    // The point 400, 300 is outside both shapes, so an opaque picture would show some page colour
    // there instead of alpha 0.
    QTest::newRow("chromium, transparent where the page has no background")
        << u"chromium"_s << QStringList{u"--omit-background"_s, u"--scroll-to-end=off"_s} << QSize(1280, 800)
        << QPoint(400, 300) << QColor(0, 0, 0, 0) << u"ok"_s;
    // 10, 10 is the middle of #scheme, which is black only when the dark media query matches.
    QTest::newRow("chromium, dark mode")
        << u"chromium"_s << QStringList{u"--color-scheme=dark"_s, u"--scroll-to-end=off"_s}
        << QSize(1280, 800) << QPoint(10, 10) << QColor(0, 0, 0) << u"ok"_s;
    QTest::newRow("chromium, light mode")
        << u"chromium"_s << QStringList{u"--color-scheme=light"_s, u"--scroll-to-end=off"_s}
        << QSize(1280, 800) << QPoint(10, 10) << QColor(255, 255, 255) << u"ok"_s;
    // Both the size and the point double: 120 by 80 becomes 240 by 160, and the middle moves to
    // 120, 80.
    QTest::newRow("chromium, two device pixels a pixel")
        << u"chromium"_s << QStringList{u"--selector=#box"_s, u"--device-scale-factor=2"_s} << QSize(240, 160)
        << QPoint(120, 80) << QColor(0, 0, 255) << u"ok"_s;
}

void TestCaptureControls::pictureAndLook() {
    QFETCH(QString, engine);
    QFETCH(QStringList, options);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    QFETCH(QString, status);
    QVERIFY(writeAll(FInstall.dir.filePath(u"border.css"_s), "#box { border: 5px solid rgb(0, 255, 0); }"));
    QVERIFY(writeAll(FInstall.dir.filePath(u"paint.js"_s),
                     "document.getElementById('box').style.background = 'rgb(255, 255, 0)';"));
    QVERIFY(writeAll(FInstall.dir.filePath(u"throws.js"_s), "throw new Error('boom from the script');"));
    TReportRow row;
    QCOMPARE(batch(FServer.url(u"/shot"_s),
                   QStringList{u"--engine="_s + engine, u"--delay=0"_s, u"--format=screenshot"_s} + options,
                   &row),
             status == u"ok"_s ? 0 : 1);
    QCOMPARE(row.status, status);
    if (status != u"ok"_s) {
        QVERIFY(!row.error.isEmpty());
        // first() needs at least one option, which each row has. A script that throws must be
        // quoted in the error; for a missing element some error is enough.
        if (options.first().startsWith(u"--script"_s))
            QVERIFY2(row.error.contains(u"boom from the script"_s), qPrintable(row.error));
        QCOMPARE(outFiles(), QStringList());
        return;
    }
    const QImage picture(FInstall.dir.filePath(row.files.value(0)));
    // The size goes first: a picture that could not be read has size 0 x 0 and fails here, before
    // a pixel is asked for.
    QCOMPARE(picture.size(), size);
    // The comparison includes alpha, so transparent black does not pass for the black of dark
    // mode.
    QCOMPARE(picture.pixelColor(at), colour);
}

void TestCaptureControls::oneShotTakesTheOptions_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<bool>("chart"); // the PDF is written and has the chart
    QTest::newRow("an element drawn after the load")
        << QStringList{u"--wait-for=#chart"_s, u"--timeout=30"_s} << 0 << QByteArray() << true;
    // Here the values are arguments of their own instead of following an equals sign; both ways of
    // writing have to work.
    QTest::newRow("an element that never comes")
        << QStringList{u"--wait-for"_s, u"#never"_s, u"--timeout"_s, u"10"_s} << 1
        << "Failed: the element #never did not appear within 10 s"_ba << false;
    // 0.5 lies within the range for --scale, so the refusal is about the engine and comes as exit
    // code 2.
    QTest::newRow("what the embedded engine cannot do")
        << QStringList{u"--engine=embedded"_s, u"--scale=0.5"_s} << 2 << "--scale: the built-in browser"_ba
        << false;
    QTest::newRow("a time-out that is none")
        << QStringList{u"--timeout=soon"_s} << 2 << "--timeout: 'soon'"_ba << false;
}

void TestCaptureControls::oneShotTakesTheOptions() {
    QFETCH(QStringList, switches);
    QFETCH(int, code);
    QFETCH(QByteArray, said);
    QFETCH(bool, chart);
    // This test does not go through batch(), so it clears the folder itself. The program then has
    // to make out/ again to write its PDF.
    QDir(FInstall.dir.filePath(u"out"_s)).removeRecursively();
    QByteArray errors;
    QCOMPARE(FInstall.run(switches +
                              QStringList{u"-input="_s + FServer.url(u"/late"_s), u"-output=out/late.pdf"_s},
                          &errors),
             code);
    QVERIFY2(errors.contains(said), errors.constData());
    // Exactly one line of its failure, and no file under the output's name.
    if (code == 1)
        QCOMPARE(errors.count("Failed:"), 1);
    QCOMPARE(QFile::exists(FInstall.dir.filePath(u"out/late.pdf"_s)), chart);
    if (chart)
        QVERIFY(PdfText(FInstall.dir.filePath(u"out/late.pdf"_s)).contains(u"CHART"_s));
}

QTEST_MAIN(TestCaptureControls)
#include "tst_capturecontrols.moc"
