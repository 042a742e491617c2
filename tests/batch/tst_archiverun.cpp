// Archived runs through the real program on a loopback site: every address a
// page loaded (a redirect, a decoded stylesheet, an image, what its script
// fetched, a frame, a body past the limit) is in the WACZ with its status and
// bytes, its digests and index check, a second reader (warcio, from npm)
// finds the same records, the entry's PDF is in it as it is on the disk, a
// stopped run leaves a whole archive of what it did, the one-shot archives
// too and the embedded engine refuses.

#include "batch/batchreport.h"

#include "pdftext.h"
#include "testfiles.h"
#include "tinstall.h"
#include "tloopbackserver.h"
#include "waczreading.h"

#include <QImage>
#include <QTest>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kPage =
    "<html><head><title>Archived</title><link rel=stylesheet href=/s.css></head><body>"
    "<p>archived page</p><img src=/i.png><iframe src=/frame></iframe><script>"
    // A frame of another site (another host name), and a worker that fetches.
    "const f = document.createElement('iframe'); f.src = 'http://localhost:' + location.port + '/other';"
    "document.body.appendChild(f);"
    "const w = new Worker('/w.js'); const worked = new Promise(done => { w.onmessage = done; });"
    "Promise.all([fetch('/d.json').then(r => r.json()), fetch('/big').then(r => r.text()), worked])"
    ".then(([j, t]) => {"
    " const p = document.createElement('p'); p.textContent = j.word + ' big ' + t.length;"
    " document.body.appendChild(p); window.done = true; });</script></body></html>";
const QByteArray kFrame = "<html><body><p>in the frame</p></body></html>";
const QByteArray kOtherSite =
    "<html><body><p>another site</p><script>fetch('/from-frame')</script></body></html>";
const QByteArray kWorker = "fetch('/from-worker').then(r => r.text()).then(t => postMessage(t));";
const QByteArray kSecond = "<html><head><title>Second</title></head><body><p>second page</p>"
                           "<script>window.done = true;</script></body></html>";
const QByteArray kStyle = "p { color: rgb(0, 0, 255); } /* the style of the archived page */";
const QByteArray kJson = R"({"word":"fetched"})";
constexpr int kBig = 300000;
constexpr int kLimit = 100000;

QByteArray gzipped(const QByteArray &bytes) {
    QTemporaryDir dir;
    writeAll(dir.filePath(u"plain"_s), bytes);
    QProcess gzip;
    gzip.start(u"gzip"_s, {u"-c"_s, dir.filePath(u"plain"_s)});
    gzip.waitForFinished();
    return gzip.readAllStandardOutput();
}

QByteArray png() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestArchiveRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyAnswerIsRecorded_data();
    void everyAnswerIsRecorded();
    void digestsIndexAndPackageCheck();
    void theEntrysFilesAreInIt();
    void aBodyPastTheLimitIsCutButRenderedWhole();
    void warcioFindsTheSameRecords();
    void aStoppedRunLeavesAWholeArchive();
    void theOneShotArchives();
    void theEmbeddedEngineRefuses();
    void replayWebPageShowsTheArchivedPageOffline();

private:
    QString out(const QString &name) const { return FInstall.dir.filePath(u"out/"_s + name); }
    // The out folder's entries, hidden ones too.
    QStringList outEntries() const {
        return QDir(FInstall.dir.filePath(u"out"_s))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    TInstall FInstall;
    TLoopbackServer FServer;
    int FExit = -1;
    QByteArray FErrors;
    QList<TReportRow> FRows;
    QJsonObject FWacz;
    QJsonObject FFullWacz;
    QByteArray FWaczBytes;
    QByteArray FBig;
};

void TestArchiveRun::initTestCase() {
    QVERIFY(FInstall.setUp("[Settings]\n"));
    QVERIFY(QDir().mkpath(FInstall.dir.filePath(u"home"_s)));
    QVERIFY(FServer.listen());
    FServer.setPage("/start", {}, "Location: /page\r\n");
    FServer.setStatus("/start", "302 Found");
    FServer.setPage("/page", kPage);
    FServer.setPage("/frame", kFrame);
    FServer.setPage("/other", kOtherSite);
    FServer.setPage("/from-frame", "framed data", "Content-Type: text/plain\r\n");
    FServer.setPage("/w.js", kWorker, "Content-Type: application/javascript\r\n");
    FServer.setPage("/from-worker", "worker data", "Content-Type: text/plain\r\n");
    FServer.setPage("/second", kSecond);
    FServer.setPage("/s.css", gzipped(kStyle), "Content-Type: text/css\r\nContent-Encoding: gzip\r\n");
    FServer.setPage("/i.png", png(), "Content-Type: image/png\r\n");
    FServer.setPage("/d.json", kJson, "Content-Type: application/json\r\n");
    FServer.withoutLength("/d.json");
    FBig = QByteArray(kBig, 'b');
    FServer.setPage("/big", FBig, "Content-Type: text/plain\r\n");
    FServer.setPage("/held", "<html><head><title>Held</title></head><body>" + QByteArray(4096, ' ') +
                                 "</body></html>");
    FServer.hold("/held");

    // One run answers the cases that follow, each with its own assertions on it.
    QVERIFY(writeAll(FInstall.dir.filePath(u"list.txt"_s),
                     (FServer.url(u"/start"_s) + u'\n' + FServer.url(u"/second"_s) + u'\n').toUtf8()));
    FExit =
        FInstall.run({u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--report=r.jsonl"_s, u"--retries=0"_s,
                      u"--fresh-profile"_s, u"--delay=0"_s, u"--wait-for-js=window.done === true"_s,
                      u"--archive=out/run.wacz"_s, u"--archive-max-body=%1"_s.arg(kLimit)},
                     &FErrors);
    FRows = DecodeReport(readAll(FInstall.dir.filePath(u"r.jsonl"_s)), true);
    QString error;
    FWaczBytes = readAll(out(u"run.wacz"_s));
    FWacz = ReadWacz(out(u"run.wacz"_s), &error);
    QVERIFY2(!FWacz.isEmpty(), qPrintable(error + QString::fromUtf8(FErrors)));
    // The same list through the full Chromium, which runs frames of other
    // sites apart: what every address served is recorded there too.
    QProcessEnvironment full;
    full.insert(u"GLINTPAGE_CHROMIUM"_s, u"/usr/bin/chromium"_s);
    QByteArray fullErrors;
    QCOMPARE(
        FInstall.run({u"--batch=list.txt"_s, u"--output-dir=full"_s, u"--retries=0"_s, u"--fresh-profile"_s,
                      u"--delay=0"_s, u"--wait-for-js=window.done === true"_s, u"--archive=full/run.wacz"_s},
                     &fullErrors, full),
        0);
    FFullWacz = ReadWacz(FInstall.dir.filePath(u"full/run.wacz"_s), &error);
    QVERIFY2(!FFullWacz.isEmpty(), qPrintable(error + QString::fromUtf8(fullErrors)));
}

void TestArchiveRun::everyAnswerIsRecorded_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    for (const bool full : {false, true}) {
        const char *binary = full ? "chromium" : "default";
        QTest::addRow("%s, the entry's redirect", binary) << full << u"/start"_s << 302 << QByteArray();
        QTest::addRow("%s, the page it led to", binary) << full << u"/page"_s << 200 << kPage;
        QTest::addRow("%s, a gzip stylesheet, decoded", binary) << full << u"/s.css"_s << 200 << kStyle;
        QTest::addRow("%s, an image", binary) << full << u"/i.png"_s << 200 << png();
        QTest::addRow("%s, what the script fetched, of no stated length", binary)
            << full << u"/d.json"_s << 200 << kJson;
        QTest::addRow("%s, a frame", binary) << full << u"/frame"_s << 200 << kFrame;
        QTest::addRow("%s, a frame of another site", binary)
            << full << u"localhost/other"_s << 200 << kOtherSite;
        QTest::addRow("%s, what that frame fetched", binary)
            << full << u"localhost/from-frame"_s << 200 << QByteArray("framed data");
        QTest::addRow("%s, a worker's script", binary) << full << u"/w.js"_s << 200 << kWorker;
        QTest::addRow("%s, what the worker fetched", binary)
            << full << u"/from-worker"_s << 200 << QByteArray("worker data");
        QTest::addRow("%s, the second entry", binary) << full << u"/second"_s << 200 << kSecond;
    }
}

void TestArchiveRun::everyAnswerIsRecorded() {
    QFETCH(bool, full);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QVERIFY2(FExit == 0, FErrors.constData());
    const QJsonObject &wacz = full ? FFullWacz : FWacz;
    // "localhost/PATH": the server under its other name, another site to the browser.
    QString url = FServer.url(path);
    if (path.startsWith(u"localhost"_s))
        url = FServer.url(path.mid(9)).replace(u"127.0.0.1"_s, u"localhost"_s);
    const QList<QJsonObject> responses = RecordsOf(wacz, u"response"_s, url);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.first()[u"status"_s].toInt(), status);
    QCOMPARE(responses.first()[u"payload_sha256"_s].toString(), Sha256Hex(body));
    QCOMPARE(responses.first()[u"payload_length"_s].toInt(), body.size());
    QCOMPARE(responses.first()[u"truncated"_s].toString(), QString());
    QCOMPARE(RecordsOf(wacz, u"request"_s, url).size(), 1);
}

void TestArchiveRun::digestsIndexAndPackageCheck() {
    QVERIFY2(FExit == 0, FErrors.constData());
    for (const QJsonValue &record : FWacz[u"records"_s].toArray()) {
        const QString uri = record[u"uri"_s].toString();
        QVERIFY2(record[u"block_ok"_s].toBool(), qPrintable(uri));
        if (record[u"type"_s].toString() != u"request"_s && record[u"type"_s].toString() != u"warcinfo"_s)
            QVERIFY2(record[u"payload_ok"_s].toBool(), qPrintable(uri));
        if (record[u"type"_s].toString() == u"response"_s)
            QVERIFY2(record[u"length_matches"_s].toBool(), qPrintable(uri));
    }
    const QJsonArray index = FWacz[u"index"_s].toArray();
    QVERIFY(index.size() >= 9);
    for (const QJsonValue &line : index) {
        QVERIFY2(line[u"lands"_s].toBool(), qPrintable(line[u"url"_s].toString()));
        QVERIFY2(line[u"digest_matches"_s].toBool(), qPrintable(line[u"url"_s].toString()));
    }
    QVERIFY(FWacz[u"index_sorted"_s].toBool());
    QVERIFY(FWacz[u"package_ok"_s].toBool());
    QVERIFY(FWacz[u"package_digest_ok"_s].toBool());
    QCOMPARE(FWacz[u"wacz_version"_s].toString(), u"1.1.1"_s);
    const QJsonArray pages = FWacz[u"pages"_s].toArray();
    QCOMPARE(pages.size(), 2);
    QStringList titles;
    for (const QJsonValue &page : pages)
        titles.append(page[u"title"_s].toString());
    titles.sort();
    QCOMPARE(titles, (QStringList{u"Archived"_s, u"Second"_s}));
    // Nothing of the recording is left beside the archive.
    for (const QString &name : outEntries())
        QVERIFY2(!name.startsWith(u"."_s), qPrintable(name));
}

void TestArchiveRun::theEntrysFilesAreInIt() {
    QVERIFY2(FExit == 0, FErrors.constData());
    QCOMPARE(FRows.size(), 2);
    for (const TReportRow &row : std::as_const(FRows)) {
        QCOMPARE(row.status, u"ok"_s);
        QCOMPARE(row.files.size(), 1);
        const QByteArray pdf = readAll(QDir(FInstall.dir.path()).absoluteFilePath(row.files.first()));
        // The report's digest is the file's, and so is the archive's record of it.
        QCOMPARE(row.sha256, QStringList{Sha256Hex(pdf)});
        const QList<QJsonObject> kept = RecordsOf(FWacz, u"resource"_s, u"urn:pdf:"_s + row.finalAddress);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first()[u"payload_sha256"_s].toString(), Sha256Hex(pdf));
        QCOMPARE(kept.first()[u"content_type"_s].toString(), u"application/pdf"_s);
    }
}

void TestArchiveRun::aBodyPastTheLimitIsCutButRenderedWhole() {
    QVERIFY2(FExit == 0, FErrors.constData());
    const QList<QJsonObject> big = RecordsOf(FWacz, u"response"_s, FServer.url(u"/big"_s));
    QCOMPARE(big.size(), 1);
    QCOMPARE(big.first()[u"truncated"_s].toString(), u"length"_s);
    QCOMPARE(big.first()[u"payload_length"_s].toInt(), kLimit);
    QCOMPARE(big.first()[u"payload_sha256"_s].toString(), Sha256Hex(FBig.left(kLimit)));
    // The page had all of it.
    const TReportRow first = FRows.value(0);
    QVERIFY(!first.files.isEmpty());
    const QString text = PdfText(QDir(FInstall.dir.path()).absoluteFilePath(first.files.first()));
    QVERIFY2(text.contains(u"fetched big %1"_s.arg(kBig)), qPrintable(text));
}

void TestArchiveRun::warcioFindsTheSameRecords() {
    QVERIFY2(FExit == 0, FErrors.constData());
    const QString cli = QStringLiteral(GLINTPAGE_TEST_PEERS) + u"/node_modules/warcio/dist/cli.js"_s;
    if (!QFileInfo::exists(cli))
        QSKIP("warcio is not installed beside the build (scripts/install-test-peers.sh)");
    QTemporaryDir unpacked;
    QProcess unzip;
    unzip.start(u"python3"_s,
                {u"-c"_s, u"import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"_s,
                 out(u"run.wacz"_s), unpacked.path()});
    QVERIFY(unzip.waitForFinished() && unzip.exitCode() == 0);
    QSet<QString> ours;
    for (const QJsonValue &line : FWacz[u"index"_s].toArray())
        ours.insert(line[u"url"_s].toString() + u' ' + line[u"status"_s].toString());
    QSet<QString> theirs;
    const QStringList warcs = QDir(unpacked.filePath(u"archive"_s)).entryList({u"*.warc.gz"_s});
    QVERIFY(!warcs.isEmpty());
    for (const QString &warc : warcs) {
        QProcess indexer;
        indexer.start(u"node"_s, {cli, u"cdx-index"_s, unpacked.filePath(u"archive/"_s + warc)});
        QVERIFY(indexer.waitForFinished(60000));
        QVERIFY2(indexer.exitCode() == 0, indexer.readAllStandardError().constData());
        for (const QByteArray &line : indexer.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject fields = QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object();
            theirs.insert(fields[u"url"_s].toString() + u' ' + fields[u"status"_s].toString());
        }
    }
    QCOMPARE(theirs, ours);
}

void TestArchiveRun::aStoppedRunLeavesAWholeArchive() {
    QDir(FInstall.dir.filePath(u"out"_s)).removeRecursively();
    QVERIFY(writeAll(FInstall.dir.filePath(u"stop.txt"_s),
                     (FServer.url(u"/second"_s) + u'\n' + FServer.url(u"/held"_s) + u'\n').toUtf8()));
    QProcess run;
    FInstall.start(run, {u"--batch=stop.txt"_s, u"--output-dir=out"_s, u"--retries=0"_s, u"--fresh-profile"_s,
                         u"--delay=0"_s, u"--archive=out/stopped.wacz"_s});
    QVERIFY(run.waitForStarted());
    QByteArray said;
    // The first entry is done and the second is held by the server: Ctrl+C.
    QTRY_VERIFY_WITH_TIMEOUT((said += run.readAllStandardError()).contains("[1/2] ok"), 120000);
    ::kill(pid_t(run.processId()), SIGINT);
    QVERIFY(finished(run, 120000));
    FServer.release();
    said += run.readAllStandardError();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 128 + SIGINT, said.constData());
    QString error;
    const QJsonObject wacz = ReadWacz(out(u"stopped.wacz"_s), &error);
    QVERIFY2(!wacz.isEmpty(), qPrintable(error));
    QVERIFY(wacz[u"package_ok"_s].toBool());
    QCOMPARE(wacz[u"pages"_s].toArray().size(), 1);
    QCOMPARE(wacz[u"pages"_s].toArray().at(0)[u"url"_s].toString(), FServer.url(u"/second"_s));
    QCOMPARE(RecordsOf(wacz, u"response"_s, FServer.url(u"/second"_s)).size(), 1);
    for (const QString &name : outEntries())
        QVERIFY2(!name.startsWith(u".stopped"_s), qPrintable(name));
}

void TestArchiveRun::theOneShotArchives() {
    QDir(FInstall.dir.filePath(u"out"_s)).removeRecursively();
    QVERIFY(QDir().mkpath(FInstall.dir.filePath(u"out"_s)));
    QByteArray errors;
    QCOMPARE(
        FInstall.run({u"-input=%1"_s.arg(FServer.url(u"/second"_s)), u"-output=out/one.wacz"_s}, &errors), 0);
    // The page's own file, in the window's format, beside its archive.
    QCOMPARE(outEntries(), (QStringList{u"one.pdf"_s, u"one.wacz"_s}));
    QString error;
    const QJsonObject wacz = ReadWacz(out(u"one.wacz"_s), &error);
    QVERIFY2(!wacz.isEmpty(), qPrintable(error));
    QCOMPARE(RecordsOf(wacz, u"response"_s, FServer.url(u"/second"_s)).size(), 1);
    const QList<QJsonObject> pdf = RecordsOf(wacz, u"resource"_s, u"urn:pdf:"_s + FServer.url(u"/second"_s));
    QCOMPARE(pdf.size(), 1);
    QCOMPARE(pdf.first()[u"payload_sha256"_s].toString(), Sha256Hex(readAll(out(u"one.pdf"_s))));
}

void TestArchiveRun::theEmbeddedEngineRefuses() {
    QDir(FInstall.dir.filePath(u"out"_s)).removeRecursively();
    QByteArray errors;
    QCOMPARE(FInstall.run({u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--fresh-profile"_s,
                           u"--engine=embedded"_s, u"--archive=out/e.wacz"_s},
                          &errors),
             2);
    QVERIFY2(errors.contains("cannot archive"), errors.constData());
    QCOMPARE(outEntries(), QStringList());
}

// What a page shows inside ReplayWeb.page, found through its frames and
// shadow roots, goes to the title of the page that embeds it.
const QByteArray kReplayPage =
    "<!doctype html><html><head><title>waiting</title><script src='./ui.js'></script></head><body>"
    "<replay-web-page source='./run.wacz' url='URL' replayBase='./' embed='replayonly'"
    " style='display:block;width:1000px;height:700px'></replay-web-page><script>"
    "function walk(root, out) { for (const e of root.querySelectorAll('*')) {"
    " if (e.shadowRoot) walk(e.shadowRoot, out);"
    " if (e.tagName === 'IFRAME') { try { const d = e.contentDocument; if (!d) continue;"
    // The replayed page's own frames show it their original addresses: every frame's text counts.
    "  if (d.body) out.push(d.body.innerText.replace(/\\s+/g, ' '));"
    "  walk(d, out); } catch (x) {} } } }"
    "setInterval(() => { const found = []; walk(document, found);"
    " if (found.length) document.title = 'REPLAYED: ' + found.join(' | '); }, 200);"
    "</script></body></html>";

void TestArchiveRun::replayWebPageShowsTheArchivedPageOffline() {
    QVERIFY2(FExit == 0, FErrors.constData());
    const QString replay = QStringLiteral(GLINTPAGE_TEST_PEERS) + u"/replaywebpage"_s;
    if (!QFileInfo::exists(replay + u"/sw.js"_s))
        QSKIP("ReplayWeb.page is not installed beside the build (scripts/install-test-peers.sh)");
    const QString archived = FServer.url(u"/page"_s);
    // The site is gone: what shows comes from the archive alone.
    FServer.close();
    TLoopbackServer player;
    QVERIFY(player.listen());
    for (const char *file : {"index.html", "ui.js", "sw.js"})
        player.setPage("/"_ba + file, readAll(replay + u'/' + QLatin1String(file)),
                       QByteArray(file).endsWith(".js") ? "Content-Type: application/javascript\r\n" : "");
    player.setPage("/run.wacz", FWaczBytes, "Content-Type: application/wacz\r\n");
    player.setPage("/replay.html", QByteArray(kReplayPage).replace("URL", archived.toUtf8()));
    QVERIFY(writeAll(FInstall.dir.filePath(u"replay.txt"_s), player.url(u"/replay.html"_s).toUtf8()));
    QDir(FInstall.dir.filePath(u"replayed"_s)).removeRecursively();
    QByteArray errors;
    QCOMPARE(FInstall.run({u"--batch=replay.txt"_s, u"--output-dir=replayed"_s, u"--format=html"_s,
                           u"--fresh-profile"_s, u"--retries=0"_s, u"--delay=0"_s, u"--timeout=170"_s,
                           u"--wait-for-js=['fetched big', 'in the frame', 'another site'].every(t => "
                           "document.title.includes(t))"_s},
                          &errors),
             0);
    const QStringList written = QDir(FInstall.dir.filePath(u"replayed"_s)).entryList({u"*.html"_s});
    QCOMPARE(written.size(), 1);
    const QString shown = QString::fromUtf8(readAll(FInstall.dir.filePath(u"replayed/"_s + written.first())));
    // The page, what its script fetched (the long body as far as it was kept) and its frames.
    for (const QString &text :
         {u"archived page"_s, u"fetched big %1"_s.arg(kLimit), u"in the frame"_s, u"another site"_s})
        QVERIFY2(shown.contains(text), qPrintable(text + u": "_s + shown.left(600)));
}

QTEST_MAIN(TestArchiveRun)
#include "tst_archiverun.moc"
