// The system's Chromium through the real program, as root and as a user, on
// local files in private folders, on pages that are no pages, on pages that
// keep running, and with a Chromium that hangs, dies or talks nonsense.

#include "batch/batchreport.h"

#include "testfiles.h"
#include "tinstall.h"
#include "tloopbackserver.h"

#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// Each slot builds its own TInstall, so no list, profile or output is shared between tests. A test
// writes its input under install.dir, starts the program through run(), and judges it by the exit
// code, stderr, the files in out and, where --report is given, the rows. The exit codes the tests
// expect are 0 when the entries were captured, 1 when the batch's entry failed and 3 when Chromium
// could not be used.
class TestChromiumHostile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot once for each row that the slot of the same name with _data has put in
    // its table.
    void privateFolderFilesAsRoot_data();
    void privateFolderFilesAsRoot();
    void privateFolderPdfIsTheDocument();
    void pagesThatAreNoPagesFailWithTheirReason_data();
    void pagesThatAreNoPagesFailWithTheirReason();
    void entryAfterAServedPdf();
    void pagesKeepToThemselves_data();
    void pagesKeepToThemselves();
    void busyPageIsCapturedAsItShows();
    void programsOwnPageCaptures();
    void cookiesAndStorageStayForTheNextRun();
    void brokenChromiumIsSaidOnce_data();
    void brokenChromiumIsSaidOnce();
    void chromiumGetsNoSecretAndNoRoot();
    void runsLeaveNothingBehind();

private:
    // Returns a bool instead of checking by itself: a QVERIFY that fails in here would leave only
    // this helper, and the test would carry on. Callers wrap the call in QVERIFY.
    bool setUp(TInstall &install);
    // Gives back the program's exit code. The errors pointer may be null when a test has no use
    // for stderr, and extra holds variables for this one start only.
    int run(TInstall &install, const QStringList &arguments, QByteArray *errors = nullptr,
            const QProcessEnvironment &extra = {});
    // The rows of r.jsonl in list order, so a test can match row i with entry i. Only runs given
    // --report=r.jsonl have something to read here.
    static QList<TReportRow> rows(const TInstall &install);
};

// The steps are joined with &&, so the first one that fails ends the set-up and the result is
// false. The chmod needs the runtime folder to exist already, which is why it comes after
// install.setUp().
bool TestChromiumHostile::setUp(TInstall &install) {
    // A runtime folder as a session has it, the user's alone: Qt makes one in
    // the temporary folder in place of any other.
    return install.setUp("[Settings]\n") && QDir().mkpath(install.dir.filePath(u"home"_s)) &&
           ::chmod(QFile::encodeName(install.runtime()).constData(), 0700) == 0;
}

int TestChromiumHostile::run(TInstall &install, const QStringList &arguments, QByteArray *errors,
                             const QProcessEnvironment &extra) {
    return install.run(arguments, errors, extra);
}

QList<TReportRow> TestChromiumHostile::rows(const TInstall &install) {
    QList<TReportRow> all = DecodeReport(readAll(install.dir.filePath(u"r.jsonl"_s)), true);
    // Sorted by entry index, so that the tests do not rest on the order in which the rows were
    // written. std::sort is not stable: two rows with one index could come out either way round.
    std::sort(all.begin(), all.end(),
              [](const TReportRow &a, const TReportRow &b) { return a.index < b.index; });
    return all;
}

// Both ways into the program are tried because they take the page differently: one-shot gets a
// relative path in -input, batch gets a file: URL from a list.
void TestChromiumHostile::privateFolderFilesAsRoot_data() {
    QTest::addColumn<bool>("batch");
    QTest::newRow("one-shot") << false;
    QTest::newRow("batch") << true;
}

// A page, its style sheet and picture in a folder only its owner may enter,
// with a temporary folder of the same kind: the page is drawn whole.
void TestChromiumHostile::privateFolderFilesAsRoot() {
    QFETCH(bool, batch);
    TInstall install;
    QVERIFY(setUp(install));
    const QString site = install.dir.filePath(u"site"_s);
    QVERIFY(QDir().mkpath(site + u"/img"_s));
    // 40 by 40 pixels, stretched to 300 by 300 by the img tag below, so a plain fill is enough and
    // scaling cannot change the colour.
    QImage blue(40, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(site + u"/img/blue.png"_s));
    // A background on body spreads over the whole canvas, so the red reaches places on the page
    // where the body has no content.
    QVERIFY(writeAll(site + u"/style.css"_s, "body { background: #ff0000; }"));
    QVERIFY(writeAll(site + u"/page.html"_s,
                     "<html><head><title>Private Page</title><link rel=stylesheet href=style.css></head>"
                     "<body><img src='img/blue.png' width=300 height=300></body></html>"));
    QVERIFY(QDir().mkpath(install.dir.filePath(u"tmp"_s)));
    // The modes are set only after everything has been written. The img folder is closed by itself
    // as well, so opening up site alone would not be enough to reach the picture.
    for (const QString &folder : QStringList{site, site + u"/img"_s, install.dir.filePath(u"tmp"_s)})
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    // The program gets a temporary folder that is as private as the site, and one the test can
    // list afterwards.
    QProcessEnvironment extra;
    extra.insert(u"TMPDIR"_s, install.dir.filePath(u"tmp"_s));
    QByteArray errors;
    if (batch) {
        QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s),
                         (QUrl::fromLocalFile(site + u"/page.html"_s).toString()).toUtf8()));
        QCOMPARE(run(install,
                     {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0"_s,
                      u"--report=r.jsonl"_s},
                     &errors, extra),
                 0);
        // value(0) gives an empty row when the report has none, so a missing row shows as a failed
        // comparison and not as an index out of range.
        QCOMPARE(rows(install).value(0).address, QUrl::fromLocalFile(site + u"/page.html"_s).toString());
    } else {
        QCOMPARE(run(install, {u"-input=site/page.html"_s, u"-output=out/page.pdf"_s}, &errors, extra), 0);
    }
    // The two modes name their file differently, so the output is found by listing the folder.
    // Exactly one file is allowed.
    const QStringList files = install.outFiles();
    QCOMPARE(files.size(), 1);
    QPdfDocument pdf;
    QCOMPARE(pdf.load(install.dir.filePath(u"out/"_s + files.first())), QPdfDocument::Error::None);
    // The fixed size gives the two probes fixed places. On a Letter page, 612 by 792 points, one
    // pixel is one point and the 300 CSS pixels of the picture are 225 points: (60, 60) falls
    // inside it as long as it starts before 60, and (500, 700) lies well outside.
    const QImage page = pdf.render(0, QSize(612, 792));
    // The style sheet's red around the picture's blue: both were read.
    QCOMPARE(QColor(page.pixel(500, 700)).name(), u"#ff0000"_s);
    QCOMPARE(QColor(page.pixel(60, 60)).name(), u"#0000ff"_s);
    // Nothing of the run stays in the private temporary folder.
    const QStringList left = QDir(install.dir.filePath(u"tmp"_s))
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Hidden entries were listed too, and the message names whatever was found.
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

// A PDF in a folder only its owner may enter is the document, kept as it is.
void TestChromiumHostile::privateFolderPdfIsTheDocument() {
    TInstall install;
    QVERIFY(setUp(install));
    const QString site = install.dir.filePath(u"site"_s);
    QVERIFY(QDir().mkpath(site));
    // Two pages of 300 by 200 points, written before the folder is closed to others.
    QVERIFY(MakePdf(site + u"/doc.pdf"_s, QList<QSizeF>(2, QSizeF(300, 200))));
    QVERIFY(::chmod(QFile::encodeName(site).constData(), 0700) == 0);
    QByteArray errors;
    QCOMPARE(run(install, {u"-input=site/doc.pdf"_s, u"-output=out/doc.pdf"_s}, &errors), 0);
    // Compared byte for byte: a PDF that had been drawn and printed again would hold the same
    // pages but not the same bytes.
    QCOMPARE(readAll(install.dir.filePath(u"out/doc.pdf"_s)), readAll(site + u"/doc.pdf"_s));
}

// Not each address is used as it stands. "locked/", "long" and those that begin with a slash are
// turned into real addresses by the test, since the folder and the server's port are known only
// once it runs. The reason is a piece of the message, not the whole of it.
void TestChromiumHostile::pagesThatAreNoPagesFailWithTheirReason_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("device") << u"file:///dev/zero"_s << u"not a file but a device"_s;
    QTest::newRow("system's own") << u"file:///proc/self/environ"_s << u"running system's own"_s;
    QTest::newRow("locked folder") << u"locked/"_s << u"list"_s;
    QTest::newRow("2 MiB address") << u"long"_s << u"at most 2 MiB"_s;
    QTest::newRow("download") << u"/zip"_s << u"serves a file (application/zip)"_s;
    QTest::newRow("attachment") << u"/attachment"_s << u"serves a file"_s;
}

void TestChromiumHostile::pagesThatAreNoPagesFailWithTheirReason() {
    // QFETCH makes a local variable, so the address can be rewritten below without touching the
    // table.
    QFETCH(QString, address);
    QFETCH(QString, reason);
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setPage("/zip", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\0'),
                   "Content-Type: application/zip\r\n");
    server.setDownload("/attachment", "notes.txt", "some notes", true);
    TInstall install;
    QVERIFY(setUp(install));
    QVERIFY(QDir().mkpath(install.dir.filePath(u"locked"_s)));
    QVERIFY(writeAll(install.dir.filePath(u"locked/inside.html"_s), "<title>Inside</title>"));
    // The file goes in before mode 0 closes the folder. The chmod is tried for root too; only its
    // failure is let pass there, because the left side of the || is evaluated first.
    QVERIFY(::chmod(QFile::encodeName(install.dir.filePath(u"locked"_s)).constData(), 0) == 0 ||
            ::getuid() == 0);
    // The trailing slash makes it a folder's address. The long one appends 2 * 1024 * 1024 =
    // 2097152 letters to the server's address, so it is over 2 MiB by the length of what stands
    // before them. The remaining rows either get the server in front or, as file: addresses, stay
    // as they are.
    if (address == u"locked/"_s)
        address = QUrl::fromLocalFile(install.dir.filePath(u"locked"_s) + u'/').toString();
    else if (address == u"long"_s)
        address = server.url(u"/ok?"_s) + QString(2 * 1024 * 1024, u'a');
    else if (address.startsWith(u'/'))
        address = server.url(address);
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), address.toUtf8()));
    QByteArray errors;
    // With no retries the one entry is tried once, and its failure makes the whole batch exit with
    // 1.
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0"_s,
                  u"--retries=0"_s, u"--report=r.jsonl"_s},
                 &errors),
             1);
    const QList<TReportRow> all = rows(install);
    // The refused entry still gets its row: the reason belongs in the report and not only on
    // stderr.
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().status, u"failed"_s);
    QVERIFY2(all.first().error.contains(reason), qPrintable(all.first().error));
    QVERIFY(install.outFiles().isEmpty());
    // The folder is opened again so that what it holds can be deleted with the rest of the install
    // folder.
    QVERIFY(::chmod(QFile::encodeName(install.dir.filePath(u"locked"_s)).constData(), 0700) == 0);
}

// The document served as a PDF, then pages: each entry is its own, at once.
void TestChromiumHostile::entryAfterAServedPdf() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    TInstall install;
    QVERIFY(setUp(install));
    QVERIFY(MakePdf(install.dir.filePath(u"doc.pdf"_s), QList<QSizeF>(2, QSizeF(300, 200))));
    // The server hands out the very bytes of the file on disk, which is what the comparison at the
    // end relies on.
    server.setPage("/doc.pdf", readAll(install.dir.filePath(u"doc.pdf"_s)),
                   "Content-Type: application/pdf\r\n");
    QStringList list;
    // 0 marks the place of the PDF, so the list reads /ok/1, /doc.pdf, /ok/7, /ok/8. A page /ok/0
    // is set up along the way but not listed. The PDF has a page on either side, which shows a
    // title or a status carried over in either direction.
    for (const int n : {1, 0, 7, 8}) {
        const QByteArray path = "/ok/" + QByteArray::number(n);
        server.setPage(path, "<html><head><title>Ok " + QByteArray::number(n) +
                                 "</title></head><body>x</body></html>");
        list << (n == 0 ? server.url(u"/doc.pdf"_s) : server.url(QString::fromLatin1(path)));
    }
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), list.join(u'\n').toUtf8()));
    QByteArray errors;
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0"_s,
                  u"--retries=0"_s, u"--report=r.jsonl"_s},
                 &errors),
             0);
    const QList<TReportRow> all = rows(install);
    QCOMPARE(all.size(), 4);
    // A served PDF takes its title from the file name without the ending: /doc.pdf becomes doc.
    const QStringList titles{u"Ok 1"_s, u"doc"_s, u"Ok 7"_s, u"Ok 8"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(all.at(i).status, u"ok"_s);
        QCOMPARE(all.at(i).title, titles.at(i));
        // Served with 200, the document too.
        QCOMPARE(all.at(i).httpStatus, 200);
    }
    // The name is the entry's number in six digits and then its title, so the second entry gives
    // "000002 doc.pdf". The bytes must be those that were served.
    QCOMPARE(readAll(install.dir.filePath(u"out/000002 doc.pdf"_s)),
             readAll(install.dir.filePath(u"doc.pdf"_s)));
}

// A page that keeps asking questions and one that keeps navigating: the entry
// after each is captured as its own page, under its own address and title.
void TestChromiumHostile::pagesKeepToThemselves_data() {
    // With a delay the pages move on it; without one they move as the next
    // entry's load begins, on the page it may be given.
    QTest::addColumn<QString>("delay");
    // The value goes into --delay as it stands, and the test also compares it with "0" to choose
    // the number of rounds.
    QTest::newRow("a delay") << u"0.3"_s;
    QTest::newRow("no delay") << u"0"_s;
}

void TestChromiumHostile::pagesKeepToThemselves() {
    QFETCH(QString, delay);
    TLoopbackServer server;
    QVERIFY(server.listen());
    // confirm() holds the script until it is answered, so the interval of 20 ms asks again soon
    // after each answer for as long as the page lives.
    server.setPage("/dialogs", "<html><head><title>Dialogs</title></head><body>d<script>"
                               "addEventListener('load', () => setInterval(() => confirm('again?'), 20))"
                               "</script></body></html>");
    // Every reload runs the script anew and so plans the next one 30 ms after its load event: the
    // page does not come to rest by itself.
    server.setPage("/moving", "<html><head><title>Moving</title></head><body>m<script>"
                              "addEventListener('load', () => setTimeout(() => location.reload(), 30))"
                              "</script></body></html>");
    // A page that leaves again as soon as it has loaded, for its own address.
    server.setPage(
        "/leaving",
        "<html><head><title>Leaving</title></head><body>l<script>"
        "addEventListener('load', () => setTimeout(() => { location.href = '/leaving?again'; }, 0))"
        "</script></body></html>");
    // Listed after each restless page. Its title and address are what must come out unmixed.
    server.setPage("/next", "<html><head><title>Next</title></head><body>n</body></html>");
    // Slow to come, so that what the pages before it start on their own
    // times starts while it is on its way.
    server.answerLate("/next", 150);
    // The same document twice, the second time under a fragment: loaded again, not scrolled to.
    server.setPage("/twice", "<html><head><title>Twice</title></head><body><p id='b'>t</p></body></html>");
    TInstall install;
    QVERIFY(setUp(install));
    // The pages move on their own times: without a delay, a few rounds give
    // them more than one moment of the next entry's load to fall in.
    QStringList list;
    // A round is three restless pages with /next after each, 6 entries. With the /twice pair that
    // makes 5 * 6 + 2 = 32 entries without a delay and 8 with one.
    const int rounds = delay == u"0"_s ? 5 : 1;
    for (int round = 0; round < rounds; ++round)
        for (const QString &path : {u"/dialogs"_s, u"/moving"_s, u"/leaving"_s})
            list << server.url(path) << server.url(u"/next"_s);
    // These two stay at the end, because the checks below find them by counting from the back.
    list << server.url(u"/twice"_s) << server.url(u"/twice#b"_s);
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), list.join(u'\n').toUtf8()));
    QByteArray errors;
    // The exit code is left unchecked: the restless pages themselves may be captured or fail, and
    // only the entries after them are held to a result.
    run(install,
        {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay="_s + delay,
         u"--retries=0"_s, u"--timeout=20"_s, u"--report=r.jsonl"_s},
        &errors);
    const QList<TReportRow> all = rows(install);
    // Every entry has a row whether it failed or not, so row numbers and list positions agree from
    // here on.
    QCOMPARE(all.size(), list.size());
    QCOMPARE(all.at(list.size() - 2).status, u"ok"_s);
    QCOMPARE(all.at(list.size() - 1).status, u"ok"_s);
    // A browser does not send the fragment to the server, so both loads are counted under /twice.
    // One request would mean that the second entry was only scrolled to.
    QCOMPARE(server.requestCount("/twice"), 2);
    // The odd positions are the /next entries: 1, 3 and 5 in the list of 8. The loop stops before
    // the last two, the /twice pair.
    for (int i = 1; i < list.size() - 2; i += 2) {
        QVERIFY2(all.at(i).status == u"ok"_s, qPrintable(all.at(i).error));
        QCOMPARE(all.at(i).title, u"Next"_s);
        // The title could be right on a page that has already moved, so the address it ended on is
        // checked too, and then the saved source.
        QCOMPARE(all.at(i).finalAddress, server.url(u"/next"_s));
        QVERIFY(readAll(install.dir.filePath(all.at(i).files.value(0))).contains("<title>Next</title>"));
    }
    // What the batch answered for nobody is said (without a delay the page
    // is captured and left before it asks).
    if (delay != u"0"_s)
        QVERIFY2(errors.contains("again?"), errors.constData());
}

// A script that never yields once the page has loaded: the page is captured as
// it shows, and the row and stderr say that its script was stopped.
void TestChromiumHostile::busyPageIsCapturedAsItShows() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    // The endless loop begins 100 ms after the script ran and the delay is 0.5 s, so the page has
    // time to load first and the loop is running by the time of the capture.
    server.setPage("/busy", "<html><head><title>Busy</title></head><body><h1>Busy page</h1><script>"
                            "setTimeout(() => { for (;;) {} }, 100)</script></body></html>");
    TInstall install;
    QVERIFY(setUp(install));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(u"/busy"_s).toUtf8()));
    QByteArray errors;
    // A busy script costs the entry nothing: exit 0, well inside the 60 s and without a retry.
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=pdf"_s, u"--delay=0.5"_s,
                  u"--timeout=60"_s, u"--retries=0"_s, u"--report=r.jsonl"_s},
                 &errors),
             0);
    const QList<TReportRow> all = rows(install);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().status, u"ok"_s);
    // The error field is filled although the status is ok. Here it carries a remark on the
    // capture, so a reader of the report must go by the status and not by an empty error.
    QVERIFY2(all.first().error.contains(u"stopped"_s), qPrintable(all.first().error));
    QVERIFY2(errors.contains("was stopped"), errors.constData());
    QPdfDocument pdf;
    QCOMPARE(pdf.load(install.dir.filePath(all.first().files.value(0))), QPdfDocument::Error::None);
    // Text from the page shows that the PDF holds the page as it stood, not a blank sheet.
    QVERIFY(pdf.getAllText(0).text().contains(u"Busy page"_s));
}

// A qrc: address names a Qt resource inside the program itself. There is no file on disk that
// another process could open, so the program has to supply the page for it to be captured.
void TestChromiumHostile::programsOwnPageCaptures() {
    TInstall install;
    QVERIFY(setUp(install));
    QByteArray errors;
    QCOMPARE(run(install, {u"-input=qrc:/sample/welcome.html"_s, u"-output=out/welcome.pdf"_s}, &errors), 0);
    QPdfDocument pdf;
    QCOMPARE(pdf.load(install.dir.filePath(u"out/welcome.pdf"_s)), QPdfDocument::Error::None);
    QVERIFY2(pdf.getAllText(0).text().contains(u"Welcome"_s), qPrintable(pdf.getAllText(0).text()));
}

// What a page keeps is there for the next run's pages, unless a fresh profile is asked for.
void TestChromiumHostile::cookiesAndStorageStayForTheNextRun() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    // max-age makes the cookie a lasting one; without it, it would be a session cookie and end
    // with the browser. localStorage belongs to scheme, host and port together, so one server has
    // to stay up for all the runs.
    server.setPage("/set",
                   "<html><head><title>Set</title></head><body><script>"
                   "document.cookie = 'kept=yes; max-age=3600'; localStorage.setItem('stored', 'too');"
                   "</script></body></html>");
    // The script puts what it finds into the title. The text looked for below exists only once the
    // script has put it together, so the script's own source in the saved page cannot match it.
    server.setPage(
        "/read",
        "<html><head><title>Read</title></head><body><script>"
        "document.title = 'cookie ' + document.cookie + ' storage ' + localStorage.getItem('stored');"
        "</script></body></html>");
    TInstall install;
    QVERIFY(setUp(install));
    // Captures one page of the server with a run of its own and says whether that ended with 0.
    // All the calls use the same install, which is what lets a later run find what an earlier one
    // kept.
    const auto capture = [&](const QString &path, const QString &name, bool fresh) {
        if (!fresh)
            return run(install, {u"-input="_s + server.url(path), u"-output=out/"_s + name + u".html"_s}) ==
                   0;
        // The fresh run goes through batch mode, whose names begin with the entry's number: the
        // name fresh gives "000001 fresh.html", while the one-shot run writes to just the path it
        // was given.
        return writeAll(install.dir.filePath(u"list.txt"_s), server.url(path).toUtf8()) &&
               run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s,
                             u"--fresh-profile"_s, u"--naming=custom:"_s + name}) == 0;
    };
    // The order matters: /set has to run before the first /read, and the fresh run comes last,
    // when there is something kept that it must not see.
    QVERIFY(capture(u"/set"_s, u"set"_s, false));
    QVERIFY(capture(u"/read"_s, u"read"_s, false));
    QVERIFY2(readAll(install.dir.filePath(u"out/read.html"_s)).contains("cookie kept=yes storage too"),
             readAll(install.dir.filePath(u"out/read.html"_s)).left(300).constData());
    QVERIFY(capture(u"/read"_s, u"fresh"_s, true));
    // Two spaces, because the cookie between 'cookie ' and ' storage ' is empty; getItem gives
    // null for a key that was not stored.
    QVERIFY(readAll(install.dir.filePath(u"out/000001 fresh.html"_s)).contains("cookie  storage null"));
}

void TestChromiumHostile::brokenChromiumIsSaidOnce_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason");
    // Answers --version like a working Chromium and lets any other start run on into the lines
    // added after it. The rows built on it therefore get past a version question and misbehave
    // only later.
    const QByteArray version = "#!/bin/sh\n[ \"$1\" = --version ] && { echo Chromium 156.0.1.2; exit 0; }\n";
    // exec puts sleep in the shell's place, so ending the process ends the sleep as well. 600 s is
    // far beyond the 3 s the batch is given.
    QTest::newRow("never answers") << version + "exec sleep 600\n" << u"did not answer"_s;
    // Chromium's DevTools pipe writes its answers to descriptor 4 and ends each with a zero byte.
    // This one is properly ended but is not JSON.
    QTest::newRow("junk") << version + "printf 'garbage\\0' >&4\nexec sleep 600\n"
                          << u"not the DevTools protocol"_s;
    // tr turns the zero bytes into letters, so data keeps coming and the byte that would end the
    // message does not. Only a limit on the size can stop the reading.
    QTest::newRow("endless message") << version + "exec tr '\\000' a </dev/zero >&4\n" << u"more than"_s;
    // The sleeping child inherits descriptor 4, so the pipe stays open after its parent has
    // exited. Waiting for the pipe to close would not show the end; the process itself has to be
    // watched.
    QTest::newRow("ends, its child keeps the pipe") << version + "sleep 600 &\nexit 0\n"
                                                    << u"Chromium ended"_s;
    // It fails for --version as well. Both the exit code and the last line on stderr must turn up
    // in the reason.
    QTest::newRow("exits at once") << QByteArray("#!/bin/sh\necho 'no display here' >&2\nexit 3\n")
                                   << u"exit code 3; its last line: no display here"_s;
    // The empty script stands for a file without the execute bit; the test takes the permissions
    // from that.
    QTest::newRow("cannot be run") << QByteArray() << u"cannot be run"_s;
    // Reads requests from descriptor 3 and refuses each under its own id, so that the answer finds
    // its call. One read may bring half a message or several, hence the buffer that is cut at the
    // zero bytes. The protocol itself works here, and the refusal's text has to reach the user.
    QTest::newRow("refuses every call")
        << QByteArray(
               "#!/usr/bin/python3\nimport os, json\nbuffer = b''\nwhile True:\n"
               "    data = os.read(3, 65536)\n    if not data:\n        break\n    buffer += data\n"
               "    while b'\\0' in buffer:\n        message, buffer = buffer.split(b'\\0', 1)\n"
               "        answer = {'id': json.loads(message)['id'], 'error': {'code': -32000, 'message': "
               "'Not allowed'}}\n        os.write(4, json.dumps(answer).encode() + b'\\0')\n")
        << u"refused Browser.getVersion: Not allowed"_s;
}

// Whatever stands in for Chromium, the batch ends within its time-out with
// exit 3 and one line with the reason, and no row.
void TestChromiumHostile::brokenChromiumIsSaidOnce() {
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    TInstall install;
    QVERIFY(setUp(install));
    const QString standIn = install.dir.filePath(u"chromium"_s);
    QVERIFY(writeAll(standIn, script));
    // Others may read and execute the script too, because a program run as root starts it under
    // another account. With an empty script the execute bits are left out.
    QVERIFY(QFile::setPermissions(standIn, script.isEmpty() ? QFile::ReadOwner
                                                            : QFile::ReadOwner | QFile::ExeOwner |
                                                                  QFile::ReadOther | QFile::ExeOther));
    // Two entries, so that a reason given once per entry would be counted twice below.
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), "https://127.0.0.1:9/a\nhttps://127.0.0.1:9/b\n"));
    QProcessEnvironment extra;
    extra.insert(u"GLINTPAGE_CHROMIUM"_s, standIn);
    QByteArray errors;
    // The addresses play no part in the outcome: the run has to end over the browser, before it
    // can report on a page.
    QCOMPARE(run(install,
                 {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--engine=chromium"_s, u"--timeout=3"_s,
                  u"--report=r.jsonl"_s},
                 &errors, extra),
             3);
    QVERIFY2(errors.contains(reason.toUtf8()), errors.constData());
    // The reason may be worded in many ways, but this phrase goes with it each time, so counting
    // it counts the messages.
    QCOMPARE(errors.count("cannot be used"), 1);
    QVERIFY(rows(install).isEmpty());
}

// Chromium gets neither the program's secrets nor, run as root, root's account.
void TestChromiumHostile::chromiumGetsNoSecretAndNoRoot() {
    TInstall install;
    QVERIFY(setUp(install));
    const QString standIn = install.dir.filePath(u"chromium"_s);
    const QString seen = install.dir.filePath(u"seen"_s);
    QVERIFY(QDir().mkpath(seen));
    // The script may run under an account other than the test's and must still be able to create
    // its file here. chmod sets the mode in full, while the mode mkpath gives is cut by the umask.
    QVERIFY(::chmod(QFile::encodeName(seen).constData(), 0777) == 0);
    // Writes down the environment and the user id it was started with, then fails. The redirection
    // begins the file anew at each start, so the last start is the one that is read.
    QVERIFY(writeAll(standIn, "#!/bin/sh\n{ env; echo uid=$(id -u); } > " + QFile::encodeName(seen) +
                                  "/env\nexit 1\n"));
    QVERIFY(QFile::setPermissions(standIn,
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), "https://127.0.0.1:9/a\n"));
    QProcessEnvironment extra;
    extra.insert(u"GLINTPAGE_CHROMIUM"_s, standIn);
    extra.insert(u"API_TOKEN"_s, u"s3cr3t-value"_s);
    QCOMPARE(
        run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--engine=chromium"_s}, nullptr, extra),
        3);
    const QByteArray environment = readAll(seen + u"/env"_s);
    // Shows that the script ran and its list was written. Without this, a missing or empty file
    // would pass the two checks below.
    QVERIFY(environment.contains("PATH="));
    // The value is looked for and not the variable's name, so it would also be found if it were
    // handed on under another name.
    QVERIFY(!environment.contains("s3cr3t-value"));
    // Only a test run as root can tell: for a normal user the id is not 0 in any case.
    if (::geteuid() == 0)
        QVERIFY2(!environment.contains("uid=0\n"), environment.constData());
}

// A run's folders go with it; those a killed run left go with the next run.
void TestChromiumHostile::runsLeaveNothingBehind() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setPage("/page", "<html><head><title>Page</title></head><body>p</body></html>");
    // The request for /held is taken and left without an answer until release(), which keeps the
    // first run in the middle of a load.
    server.hold("/held");
    TInstall install;
    QVERIFY(setUp(install));
    const QString temporary = install.dir.filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(temporary));
    QProcessEnvironment extra;
    extra.insert(u"TMPDIR"_s, temporary);
    const QString home = install.dir.filePath(u"chromium-home"_s);
    // Lists afresh at each call, in the two places where a run puts its folders: the private
    // temporary folder, and the run-* folders in chromium-home. Other content of chromium-home is
    // passed over.
    const auto leftovers = [&] {
        QStringList left = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        left += QDir(home).entryList({u"run-*"_s}, QDir::Dirs | QDir::Hidden);
        return left;
    };
    // Killed while a page loads.
    QVERIFY(writeAll(install.dir.filePath(u"held.txt"_s), server.url(u"/held"_s).toUtf8()));
    // Started by hand and not through run(), since the process id is needed while the program is
    // still at work.
    QProcess killed;
    QProcessEnvironment environment = install.environment();
    environment.insert(u"TMPDIR"_s, temporary);
    killed.setProcessEnvironment(environment);
    killed.setWorkingDirectory(install.dir.path());
    killed.start(install.program(), {u"--batch=held.txt"_s, u"--output-dir=out"_s, u"--timeout=120"_s});
    // The request proves that the browser is up and loading. The wait ends after 60 s, and the
    // program's own time-out of 120 s lies beyond that, so it does not give up first. SIGKILL
    // cannot be caught, so the program gets no chance to tidy up.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/held") > 0, 60000);
    ::kill(pid_t(killed.processId()), SIGKILL);
    QVERIFY(finished(killed));
    // The first run must really have left something, or the last check would pass without having
    // shown anything.
    QVERIFY(!leftovers().isEmpty());
    // The held answer is let go before the next run uses the same server.
    server.release();
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), server.url(u"/page"_s).toUtf8()));
    // An ordinary run with the same folders. It has to clear away both its own and the killed
    // run's.
    QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--delay=0"_s}, nullptr, extra), 0);
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
}

// The Q_OBJECT class is declared in a source file and not in a header, so the code moc makes for
// it is included at the end.
QTEST_MAIN(TestChromiumHostile)
#include "tst_chromiumhostile.moc"
