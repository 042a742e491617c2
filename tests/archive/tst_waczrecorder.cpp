// The archive as the recorder writes it, read back by an independent reader:
// records, digests, the index, the package, long and cut bodies, a new WARC
// file past the limit, and nothing under the archive's name when it fails.

#include "archive/surt.h"
#include "archive/twaczrecorder.h"

#include "testfiles.h"
#include "waczreading.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

TExchange exchange(const QString &url, int status, const QList<THttpHeader> &headers) {
    TExchange e;
    e.url = url;
    e.status = status;
    e.requestHeaders = {{"User-Agent", "test"}};
    e.responseHeaders = headers;
    e.time = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return e;
}

// Records an exchange whose body comes in pieces of at most piece bytes.
void record(TExchangeRecorder &recorder, const TExchange &e, const QByteArray &body, qsizetype piece,
            TBodyEnd end = TBodyEnd::Whole) {
    const int handle = recorder.open(e);
    for (qsizetype at = 0; at < body.size(); at += piece)
        recorder.append(handle, body.mid(at, piece));
    recorder.close(handle, end);
}

} // namespace

class TestWaczRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void surtKeys_data();
    void surtKeys();
    void recordsReadBackWhole_data();
    void recordsReadBackWhole();
    void packageChecks();
    void newWarcFilePastTheLimit();
    void failedPackageLeavesNothing();

private:
    void makeArchive();

    QTemporaryDir FDir;
    QJsonObject FWacz;
    QByteArray FLong;
    QByteArray FPdf;
};

void TestWaczRecorder::surtKeys_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::newRow("name") << u"https://www.Example.com/a/B?x=1"_s << u"com,example)/a/b?x=1"_s;
    QTest::newRow("port kept") << u"http://example.com:8080/"_s << u"com,example:8080)/"_s;
    QTest::newRow("scheme's own port dropped") << u"https://example.com:443/p"_s << u"com,example)/p"_s;
    QTest::newRow("query in order") << u"http://a.b/p?z=1&a=2"_s << u"b,a)/p?a=2&z=1"_s;
    QTest::newRow("no path") << u"http://a.b"_s << u"b,a)/"_s;
    QTest::newRow("fragment dropped") << u"http://a.b/p#top"_s << u"b,a)/p"_s;
    QTest::newRow("IPv4 reversed") << u"http://127.0.0.1:8765/x"_s << u"1,0,0,127:8765)/x"_s;
    QTest::newRow("IPv6 stands") << u"http://[::1]:80/"_s << u"[::1])/"_s;
    QTest::newRow("no web address") << u"urn:pdf:http://A.b/"_s << u"urn:pdf:http://a.b/"_s;
}

void TestWaczRecorder::surtKeys() {
    QFETCH(QString, url);
    QFETCH(QString, key);
    QCOMPARE(SurtKey(url), key);
}

void TestWaczRecorder::makeArchive() {
    if (!FWacz.isEmpty())
        return;
    QVERIFY(FDir.isValid());
    // Past the part kept in memory, so that it goes through the disk.
    FLong = QByteArray(3 << 20, 'L');
    for (qsizetype i = 0; i < FLong.size(); i += 4096)
        FLong[i] = char('a' + (i / 4096) % 26);
    FPdf = "%PDF-1.4 not really a PDF";
    QVERIFY(writeAll(FDir.filePath(u"page.pdf"_s), FPdf));
    TWaczRecorder recorder(FDir.filePath(u"run.wacz"_s), 2000);
    QCOMPARE(recorder.start(), QString());
    record(recorder, exchange(u"http://a.test/"_s, 200, {{"Content-Type", "text/html"}}), "<p>hello</p>", 5);
    record(recorder,
           exchange(u"http://a.test/s.css"_s, 200,
                    {{"Content-Type", "text/css"}, {"Content-Encoding", "gzip"}, {"Content-Length", "9"}}),
           "body{color:red}", 100);
    record(recorder, exchange(u"http://a.test/go"_s, 302, {{"Location", "/"}}), {}, 1);
    // The limit is 2000 bytes: the rest is not kept, and the record says so.
    record(recorder, exchange(u"http://a.test/long"_s, 200, {{"Content-Type", "text/plain"}}), FLong, 65536);
    record(recorder, exchange(u"http://a.test/broken"_s, 200, {}), "half", 2, TBodyEnd::BrokenOff);
    recorder.keepFile(u"urn:pdf:http://a.test/"_s, u"application/pdf"_s, FDir.filePath(u"page.pdf"_s));
    recorder.keepPage(u"http://a.test/"_s, u"Hello"_s, QDateTime::currentDateTimeUtc());
    QCOMPARE(recorder.finish(), QString());
    QString error;
    FWacz = ReadWacz(FDir.filePath(u"run.wacz"_s), &error);
    QVERIFY2(!FWacz.isEmpty(), qPrintable(error));
}

void TestWaczRecorder::recordsReadBackWhole_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("truncated");
    QTest::newRow("a page, in pieces")
        << u"http://a.test/"_s << 200 << QByteArray("<p>hello</p>") << QString();
    QTest::newRow("a decoded body") << u"http://a.test/s.css"_s << 200 << QByteArray("body{color:red}")
                                    << QString();
    QTest::newRow("a redirect") << u"http://a.test/go"_s << 302 << QByteArray() << QString();
    QTest::newRow("a body past the limit") << u"http://a.test/long"_s << 200 << QByteArray() << u"length"_s;
    QTest::newRow("a body broken off")
        << u"http://a.test/broken"_s << 200 << QByteArray("half") << u"disconnect"_s;
}

void TestWaczRecorder::recordsReadBackWhole() {
    QFETCH(QString, uri);
    QFETCH(int, status);
    QFETCH(QByteArray, payload);
    QFETCH(QString, truncated);
    makeArchive();
    if (uri.endsWith(u"/long"_s))
        payload = FLong.left(2000);
    const QList<QJsonObject> responses = RecordsOf(FWacz, u"response"_s, uri);
    QCOMPARE(responses.size(), 1);
    const QJsonObject response = responses.first();
    QCOMPARE(response[u"version"_s].toString(), u"WARC/1.1"_s);
    QCOMPARE(response[u"status"_s].toInt(), status);
    QCOMPARE(response[u"payload_sha256"_s].toString(), Sha256Hex(payload));
    QCOMPARE(response[u"truncated"_s].toString(), truncated);
    QVERIFY(response[u"block_ok"_s].toBool());
    QVERIFY(response[u"payload_ok"_s].toBool());
    QVERIFY(response[u"length_matches"_s].toBool());
    QVERIFY(response[u"ends_right"_s].toBool());
    // The request that went with it, each naming the other.
    const QList<QJsonObject> requests = RecordsOf(FWacz, u"request"_s, uri);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first()[u"concurrent"_s].toString(), response[u"id"_s].toString());
    QCOMPARE(response[u"concurrent"_s].toString(), requests.first()[u"id"_s].toString());
    QVERIFY(requests.first()[u"first_line"_s].toString().startsWith(u"GET /"_s));
}

void TestWaczRecorder::packageChecks() {
    makeArchive();
    // How the body was sent is kept under another name: the body is stored decoded.
    const QJsonObject css = RecordsOf(FWacz, u"response"_s, u"http://a.test/s.css"_s).value(0);
    QCOMPARE(css[u"headers"_s][u"x-archive-orig-content-encoding"_s].toArray(), QJsonArray{u"gzip"_s});
    QVERIFY(!css[u"headers"_s].toObject().contains(u"content-encoding"_s));
    // The file made of the entry, as it is on the disk.
    const QJsonObject pdf = RecordsOf(FWacz, u"resource"_s, u"urn:pdf:http://a.test/"_s).value(0);
    QCOMPARE(pdf[u"payload_sha256"_s].toString(), Sha256Hex(FPdf));
    QCOMPARE(pdf[u"content_type"_s].toString(), u"application/pdf"_s);
    QVERIFY(FWacz[u"zip_ok"_s].toBool());
    QVERIFY(FWacz[u"package_ok"_s].toBool());
    QVERIFY(FWacz[u"package_digest_ok"_s].toBool());
    QCOMPARE(FWacz[u"wacz_version"_s].toString(), u"1.1.1"_s);
    QVERIFY(FWacz[u"index_sorted"_s].toBool());
    const QJsonArray index = FWacz[u"index"_s].toArray();
    QCOMPARE(index.size(), 6); // five answers and the PDF
    for (const QJsonValue &line : index) {
        QVERIFY2(line[u"lands"_s].toBool(), qPrintable(line[u"url"_s].toString()));
        QVERIFY2(line[u"digest_matches"_s].toBool(), qPrintable(line[u"url"_s].toString()));
    }
    QCOMPARE(index.at(0)[u"key"_s].toString(), u"test,a)/"_s);
    QCOMPARE(index.at(0)[u"timestamp"_s].toString(), u"20270102030405"_s);
    // Already compressed, the WARC file is stored as it is.
    QVERIFY(FWacz[u"entries"_s][u"archive/capture-00001.warc.gz"_s][u"stored"_s].toBool());
    QVERIFY(!FWacz[u"entries"_s][u"indexes/index.cdxj"_s][u"stored"_s].toBool());
    const QJsonArray pages = FWacz[u"pages"_s].toArray();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.at(0)[u"url"_s].toString(), u"http://a.test/"_s);
    QCOMPARE(pages.at(0)[u"title"_s].toString(), u"Hello"_s);
    QCOMPARE(FWacz[u"pages_header"_s][u"format"_s].toString(), u"json-pages-1.0"_s);
    // Nothing of the recording is left beside the archive.
    QCOMPARE(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u"page.pdf"_s, u"run.wacz"_s}));
}

void TestWaczRecorder::newWarcFilePastTheLimit() {
    QTemporaryDir dir;
    TWaczRecorder recorder(dir.filePath(u"run.wacz"_s), 1 << 20, 4000);
    QCOMPARE(recorder.start(), QString());
    // Bytes that do not compress: each record is about 3000 bytes in its file.
    QByteArray noise(3000, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(random.bounded(256));
    for (int i = 0; i < 5; ++i)
        record(recorder, exchange(u"http://a.test/%1"_s.arg(i), 200, {}), noise + QByteArray::number(i),
               1000);
    QCOMPARE(recorder.finish(), QString());
    QString error;
    const QJsonObject wacz = ReadWacz(dir.filePath(u"run.wacz"_s), &error);
    QVERIFY2(!wacz.isEmpty(), qPrintable(error));
    QVERIFY(wacz[u"package_ok"_s].toBool());
    QStringList warcs;
    for (const QString &name : wacz[u"entries"_s].toObject().keys())
        if (name.startsWith(u"archive/"_s))
            warcs.append(name);
    QVERIFY2(warcs.size() >= 3, qPrintable(warcs.join(u' ')));
    const QJsonArray index = wacz[u"index"_s].toArray();
    QCOMPARE(index.size(), 5);
    for (const QJsonValue &line : index)
        QVERIFY2(line[u"lands"_s].toBool(), qPrintable(line[u"url"_s].toString()));
}

void TestWaczRecorder::failedPackageLeavesNothing() {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"run.wacz"_s);
    {
        TWaczRecorder recorder(target);
        QCOMPARE(recorder.start(), QString());
        record(recorder, exchange(u"http://a.test/"_s, 200, {}), "x", 1);
        // A file it was to keep that cannot be read: the run's archive says so and is not put in place.
        recorder.keepFile(u"urn:pdf:http://a.test/"_s, u"application/pdf"_s, dir.filePath(u"gone.pdf"_s));
        const QString error = recorder.finish();
        QVERIFY2(error.contains(u"gone.pdf"_s), qPrintable(error));
        QVERIFY(!QFileInfo::exists(target));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TestWaczRecorder)
#include "tst_waczrecorder.moc"
