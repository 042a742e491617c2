/*
 * Tests the report of a batch run and the choice of entries made from it. Rows are encoded as CSV
 * or JSON Lines, written by a TReportWriter that locks its file, and decoded again even when the
 * end is torn or a line is damaged. The decoded rows then meet the entries of the list:
 * ReportMismatch tells whether the report belongs to this list and output folder, and EntriesToDo
 * returns what a resumed run still has to do. Sample rows come from row(), whose addresses match
 * those of addresses(), and tests that touch the disk work in their own temporary folder.
 */
#include "batch/batchreport.h"
#include "batch/batchselection.h"

#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The addresses of the rows row() makes for entries 1 to count.
QStringList addresses(int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(u"http://127.0.0.1:8080/p%1"_s.arg(i));
    return list;
}

// Builds a full sample row that depends on nothing but its arguments, so a second call with the
// same ones gives an equal row to compare with. A status other than "ok" brings HTTP status 0,
// meaning unknown, and an error text.
TReportRow row(int index, const QString &status, const QString &title = u"Title"_s) {
    TReportRow r;
    r.index = index;
    r.address = u"http://127.0.0.1:8080/p%1"_s.arg(index);
    r.finalAddress = r.address + u"?moved"_s;
    r.title = title;
    r.status = status;
    r.httpStatus = status == u"ok"_s ? 200 : 0;
    // The index is padded to six digits, so row 2 gets "/out/000002 a.png". Two files make the
    // encoders deal with a list inside one field.
    r.files = {u"/out/%1 a.png"_s.arg(index, 6, 10, QChar(u'0')), u"/out/b.png"_s};
    // One digest for each file, in the same order, as long as a SHA-256 in hexadecimal.
    r.sha256 = {QString(64, u'a'), QString(64, u'b')};
    // Above 4294967295, so a byte count squeezed into 32 bits would not read back the same.
    r.bytes = 123456789012;
    r.milliseconds = 1500;
    r.error = status == u"ok"_s ? QString() : u"net::ERR_CONNECTION_REFUSED"_s;
    return r;
}

} // namespace

class TestBatchReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsReadBackAsWritten_data();
    void rowsReadBackAsWritten();
    void unknownHttpStatusIsBlank();
    void tornAndJunkLinesAreSkipped_data();
    void tornAndJunkLinesAreSkipped();
    void damagedReportsSayWhere_data();
    void damagedReportsSayWhere();
    void writerAppendsAfterATornLineAndLocks_data();
    void writerAppendsAfterATornLineAndLocks();
    void shardsTakeEveryNthEntry_data();
    void shardsTakeEveryNthEntry();
    void resumeSkipsWhatIsOk();
    void reportOfAnotherListOrFolderIsRefused_data();
    void reportOfAnotherListOrFolderIsRefused();
    void resumeRedoesWhatIsGoneOrOfAnotherFormat_data();
    void resumeRedoesWhatIsGoneOrOfAnotherFormat();
    void stemsAreFixedByPosition();
};

void TestBatchReport::rowsReadBackAsWritten_data() {
    QTest::addColumn<bool>("jsonLines");
    QTest::addColumn<QString>("title");
    // Both encodings get the same titles, because each has its own characters to escape.
    for (const bool json : {false, true}) {
        const char *kind = json ? "jsonl" : "csv";
        QTest::addRow("%s plain", kind) << json << u"Title"_s;
        QTest::addRow("%s commas and quotes", kind) << json << u"a, \"b\", c"_s;
        // In CSV a quoted title may hold line breaks, so one row can span several lines and the
        // decoder cannot simply split at each "\n". The "\r\n" must come back as it was, not
        // shortened to "\n".
        QTest::addRow("%s line breaks", kind) << json << u"one\ntwo\r\nthree"_s;
        QTest::addRow("%s non-Latin", kind) << json << u"Grüße – 日本語 😀"_s;
        QTest::addRow("%s empty", kind) << json << QString();
    }
}

void TestBatchReport::rowsReadBackAsWritten() {
    QFETCH(bool, jsonLines);
    QFETCH(QString, title);
    // A CSV report opens with a header line; JSON Lines has none, so its bytes start empty.
    QByteArray bytes = jsonLines ? QByteArray() : ReportCsvHeader();
    const QList<TReportRow> rows = {row(1, u"ok"_s, title), row(2, u"failed"_s, title), row(3, u"timeout"_s)};
    for (const TReportRow &r : rows)
        bytes += EncodeReportRow(r, jsonLines);
    QCOMPARE(DecodeReport(bytes, jsonLines), rows);
}

void TestBatchReport::unknownHttpStatusIsBlank() {
    // Rows 2 and 3 have no status: the engine gave none.
    const TReportRow failed = row(2, u"failed"_s);
    // http_status is the sixth column, hence index 5. A plain split works because no field before
    // it holds a comma or a quote in this sample.
    QCOMPARE(EncodeReportRow(failed, false).split(',').at(5), QByteArray());
    QVERIFY(EncodeReportRow(failed, true).contains("\"http_status\":null"));
    QVERIFY(EncodeReportRow(row(1, u"ok"_s), true).contains("\"http_status\":200"));
    // No status is below 1: such a number reads as unknown, so the row is written back as it reads.
    const QList<TReportRow> read = DecodeReport(ReportCsvHeader() + "1,a,a,T,ok,-34,,0,5,\n", false);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().httpStatus, 0);
    // Three members are enough for a JSON row to be read; the others may be absent.
    QCOMPARE(DecodeReport(R"({"index":1,"status":"ok","http_status":-3})"
                          "\n",
                          true)
                 .first()
                 .httpStatus,
             0);
}

void TestBatchReport::tornAndJunkLinesAreSkipped_data() {
    QTest::addColumn<bool>("jsonLines");
    // How many bytes are missing from the end of the last row. With 1 just the line end is gone:
    // the row's text is complete, yet it must not count, since the line end is what shows that a
    // row was fully written.
    QTest::addColumn<int>("cut");
    QTest::newRow("csv cut in a field") << false << 10;
    QTest::newRow("csv cut before its line end") << false << 1;
    QTest::newRow("jsonl cut in a field") << true << 10;
    QTest::newRow("jsonl cut before its line end") << true << 1;
}

void TestBatchReport::tornAndJunkLinesAreSkipped() {
    QFETCH(bool, jsonLines);
    QFETCH(int, cut);
    QByteArray bytes = jsonLines ? QByteArray() : ReportCsvHeader();
    bytes += EncodeReportRow(row(1, u"ok"_s), jsonLines);
    bytes += "garbage line\n";
    // The title ends in a quote character, so the torn row also carries escaped quotes.
    const QByteArray last = EncodeReportRow(row(2, u"ok"_s, u"quoted \"end\""_s), jsonLines);
    bytes += last.left(last.size() - cut);
    QString error;
    const QList<TReportRow> read = DecodeReport(bytes, jsonLines, &error);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().index, 1);
    // The junk is said, the torn last line is not.
    QCOMPARE(error, u"line %1 is not a row of the report"_s.arg(jsonLines ? 2 : 3));
}

void TestBatchReport::damagedReportsSayWhere_data() {
    QTest::addColumn<bool>("jsonLines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    const QByteArray one = EncodeReportRow(row(1, u"ok"_s), false);
    const QByteArray two = EncodeReportRow(row(2, u"ok"_s), false);
    const QByteArray three = EncodeReportRow(row(3, u"ok"_s), false);
    QTest::newRow("whole") << false << ReportCsvHeader() + one + two << 2 << QString();
    // The quote is still open where the data stops, as after a run killed while writing. That is
    // taken for a torn last row and dropped without an error.
    QTest::newRow("torn last row with a line break in a quote")
        << false << ReportCsvHeader() + one + "2,a,a,\"x\ny" << 1 << QString();
    QTest::newRow("stray quote before two rows")
        << false << ReportCsvHeader() + one + "2,a\"b,a,T,ok,200,,0,5,\n" + two + three << 1
        << u"line 3 opens a quote that never closes"_s;
    // The first line is taken for the header's place and lost as a row, which leaves one of the
    // two.
    QTest::newRow("rows without the header")
        << false << one + two << 1 << u"line 1 is not the report's header"_s;
    QTest::newRow("junk, no header") << false << QByteArray("just some text\nmore\n") << 0
                                     << u"line 1 is not the report's header"_s;
    // A header without the digest column is still accepted, so such a report can be read without
    // an error.
    QTest::newRow("a report from before the files' digests")
        << false
        << QByteArray("index,address,final_address,title,status,http_status,files,bytes,ms,error\n"
                      "1,http://a/,http://a/,T,ok,200,/out/a.pdf,10,5,\n")
        << 1 << QString();
    // A blank line in JSON Lines counts as damage, but the row before it is kept.
    QTest::newRow("jsonl blank line") << true << EncodeReportRow(row(1, u"ok"_s), true) + "\n"
                                      << 1 << u"line 2 is not a row of the report"_s;
}

void TestBatchReport::damagedReportsSayWhere() {
    QFETCH(bool, jsonLines);
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QString, error);
    // Starts empty and must stay so for the rows that expect no error.
    QString said;
    QCOMPARE(DecodeReport(bytes, jsonLines, &said).size(), rows);
    QCOMPARE(said, error);
}

void TestBatchReport::writerAppendsAfterATornLineAndLocks_data() {
    QTest::addColumn<bool>("jsonLines");
    QTest::newRow("csv") << false;
    QTest::newRow("jsonl") << true;
}

void TestBatchReport::writerAppendsAfterATornLineAndLocks() {
    QFETCH(bool, jsonLines);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report"_s);
    QString error;
    {
        // The inner scope matters: its end destroys the writer and frees the lock, without which
        // the later open calls would be refused.
        TReportWriter writer;
        // The third argument tells whether to continue the report that is there (true) or to start
        // it anew (false). The encoding is passed in, as the file name has no ending to go by.
        QVERIFY2(writer.open(path, jsonLines, false, &error), qPrintable(error));
        QVERIFY(writer.append(row(1, u"ok"_s), &error));
        // A second run on the same report refuses while the first holds it.
        TReportWriter second;
        // Refused even when asking to continue, and the error says why.
        QVERIFY(!second.open(path, jsonLines, true, &error));
        QVERIFY2(error.contains(u"is being written by another run"_s), qPrintable(error));
    }
    // A run killed in the middle of a row, with a line break inside a quoted field.
    const QByteArray torn = EncodeReportRow(row(2, u"ok"_s, u"a\nb"_s), jsonLines);
    // Leaves the file as a killed run would: one whole row, then a second without its last three
    // bytes.
    QVERIFY(writeAll(path, readAll(path) + torn.left(torn.size() - 3)));
    {
        TReportWriter resumed;
        // Opening to continue has to remove the torn row. Otherwise row 3 would be glued to its
        // remains, and in CSV would even fall inside the open quote.
        QVERIFY2(resumed.open(path, jsonLines, true, &error), qPrintable(error));
        QVERIFY(resumed.append(row(3, u"failed"_s), &error));
    }
    // Row 2 has vanished and row 3 follows row 1 directly. The parentheses keep the macro from
    // splitting the list at its commas.
    QCOMPARE(DecodeReport(readAll(path), jsonLines),
             (QList<TReportRow>{row(1, u"ok"_s), row(3, u"failed"_s)}));
    // A fresh run starts the report again.
    TReportWriter fresh;
    QVERIFY(fresh.open(path, jsonLines, false, &error));
    // Read before any row is appended: the old rows are gone, and a CSV header is already in the
    // file once open returns.
    QCOMPARE(readAll(path), jsonLines ? QByteArray() : ReportCsvHeader());
}

void TestBatchReport::shardsTakeEveryNthEntry_data() {
    QTest::addColumn<int>("shard");
    QTest::addColumn<int>("shards");
    QTest::addColumn<QList<int>>("indexes");
    QTest::newRow("one shard takes all") << 1 << 1 << QList<int>{1, 2, 3, 4, 5};
    // Entries are dealt out in turn. Shard K of N takes index i when (i - 1) % N equals K - 1: for
    // 2/2, index 2 gives 1 % 2 = 1 and is taken, while 3 gives 0 and is not.
    QTest::newRow("1/2") << 1 << 2 << QList<int>{1, 3, 5};
    QTest::newRow("2/2") << 2 << 2 << QList<int>{2, 4};
    QTest::newRow("3/3") << 3 << 3 << QList<int>{3};
    // With five entries, shard 7 of 8 is left with none, which is a valid empty result.
    QTest::newRow("more shards than entries") << 7 << 8 << QList<int>{};
}

void TestBatchReport::shardsTakeEveryNthEntry() {
    QFETCH(int, shard);
    QFETCH(int, shards);
    QFETCH(QList<int>, indexes);
    // Blank lines count for nothing; addresses keep their text, trimmed.
    const QStringList lines = {u"a"_s, u""_s, u"  b "_s, u"c"_s, u"\t"_s, u"d"_s, u"e"_s};
    const QStringList addresses = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    QList<int> got;
    // An index is the position among the non-blank lines of the whole list, not within the shard,
    // so shards of one list never share an index. "c" is the fourth line but entry 3.
    for (const TBatchEntry &entry : BatchEntries(lines, shard, shards)) {
        got.append(entry.index);
        QCOMPARE(entry.address, addresses.at(entry.index - 1));
    }
    QCOMPARE(got, indexes);
}

void TestBatchReport::resumeSkipsWhatIsOk() {
    QTemporaryDir out;
    // Makes an "ok" row whose files really exist, since resuming looks for them on disk; those
    // row() names would not be found. The digests of row() stay and do not match the content, and
    // the entry counts as done all the same.
    const auto ok = [&out](int index, const QStringList &names) {
        TReportRow r = row(index, u"ok"_s);
        r.files.clear();
        for (const QString &name : names) {
            r.files.append(out.filePath(name));
            writeAll(r.files.last(), "image");
        }
        return r;
    };
    const QList<TBatchEntry> entries = BatchEntries(addresses(4), 1, 1);
    // An entry that failed first and succeeded on a later run counts as done;
    // a row for another address at the same position does not.
    TReportRow elsewhere = ok(3, {u"000003 C-000001.png"_s});
    elsewhere.address = u"http://127.0.0.1:8080/other"_s;
    // Entry 2 appears twice, failed and later ok, and the success decides. Entry 3 has a timeout
    // and the row for another address, and entry 4 has no row.
    const QList<TReportRow> done = {ok(1, {u"000001 A-000001.png"_s, u"000001 A-000002.png"_s}),
                                    row(2, u"failed"_s), row(3, u"timeout"_s),
                                    ok(2, {u"000002 B-000001.png"_s}), elsewhere};
    // mid(2) leaves entries 3 and 4, in the order of the list.
    QCOMPARE(EntriesToDo(entries, done, TBatchFormat::Png), entries.mid(2));
}

void TestBatchReport::reportOfAnotherListOrFolderIsRefused_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("its list, its folder") << addresses(3) << u"/out"_s << QString();
    // Folders are compared as cleaned paths, so "/out/./" equals "/out".
    QTest::newRow("its list, the folder written another way") << addresses(3) << u"/out/./"_s << QString();
    QTest::newRow("its list, another folder")
        << addresses(3) << u"/elsewhere"_s
        << u"its entry 1 was written to /out, not to the output folder /elsewhere"_s;
    // Entry 3 of the report is missing from this list as well, but the reason names the first
    // difference, entry 2.
    QTest::newRow("another list")
        << QStringList{u"http://127.0.0.1:8080/p1"_s, u"http://127.0.0.1:8080/x"_s} << u"/out"_s
        << u"it is the report of another list: its entry 2 is http://127.0.0.1:8080/p2, the list's is "
           "http://127.0.0.1:8080/x"_s;
    // A report may not hold entries past the end of the list: with one address, entry 2 has
    // nothing to match.
    QTest::newRow("a shorter list") << addresses(1) << u"/out"_s
                                    << u"it is the report of another list: its entry 2 is "
                                       "http://127.0.0.1:8080/p2, the list's is missing"_s;
}

void TestBatchReport::reportOfAnotherListOrFolderIsRefused() {
    QFETCH(QStringList, list);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    // A failed row without files says nothing about the folder, so it must not cause a mismatch by
    // itself.
    TReportRow noFiles = row(3, u"failed"_s);
    noFiles.files.clear();
    const QList<TReportRow> rows = {row(1, u"ok"_s), row(2, u"ok"_s), noFiles};
    QCOMPARE(ReportMismatch(BatchEntries(list, 1, 1), rows, folder), reason);
}

void TestBatchReport::resumeRedoesWhatIsGoneOrOfAnotherFormat_data() {
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("redone");
    const QStringList pages{u"000001 A-000001.jpg"_s, u"000001 A-000002.jpg"_s};
    QTest::newRow("all there") << pages << pages << u"jpeg"_s << false;
    // One missing page is enough to redo the whole entry, although the other page is still there.
    QTest::newRow("a page deleted since") << pages << pages.mid(0, 1) << u"jpeg"_s << true;
    QTest::newRow("pages, now PNG") << pages << pages << u"png"_s << true;
    // Pages and a screenshot both end in .png, so the ending cannot tell them apart. The page
    // number does: "A-000001.png" is a page, "A.png" a screenshot.
    QTest::newRow("pages, now a screenshot")
        << QStringList{u"000001 A-000001.png"_s} << QStringList{u"000001 A-000001.png"_s} << u"screenshot"_s
        << true;
    QTest::newRow("a screenshot, now PNG pages")
        << QStringList{u"000001 A.png"_s} << QStringList{u"000001 A.png"_s} << u"png"_s << true;
    QTest::newRow("a screenshot, again")
        << QStringList{u"000001 A.png"_s} << QStringList{u"000001 A.png"_s} << u"screenshot"_s << false;
    QTest::newRow("a PDF, now HTML") << QStringList{u"000001 A.pdf"_s} << QStringList{u"000001 A.pdf"_s}
                                     << u"html"_s << true;
    // A row that says ok but names no file proves no output, so the entry is done again.
    QTest::newRow("ok with no file at all") << QStringList() << QStringList() << u"pdf"_s << true;
}

void TestBatchReport::resumeRedoesWhatIsGoneOrOfAnotherFormat() {
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, onDisk);
    QFETCH(QString, format);
    QFETCH(bool, redone);
    QTemporaryDir out;
    TReportRow done = row(1, u"ok"_s);
    done.files.clear();
    for (const QString &name : recorded)
        done.files.append(out.filePath(name));
    for (const QString &name : onDisk)
        QVERIFY(writeAll(out.filePath(name), "file"));
    // A starting value that BatchFormatNamed replaces; the check below fails the test if the table
    // names an unknown format.
    TBatchFormat batchFormat = TBatchFormat::Pdf;
    QVERIFY(BatchFormatNamed(format, &batchFormat));
    const QList<TBatchEntry> entries = BatchEntries(addresses(1), 1, 1);
    // The report holds one row for one entry, so the result is either that entry or an empty list.
    QCOMPARE(EntriesToDo(entries, {done}, batchFormat), redone ? entries : QList<TBatchEntry>());
}

void TestBatchReport::stemsAreFixedByPosition() {
    // The number leads and is padded with zeros to six digits, so files sort in list order and
    // equal titles at different positions do not collide.
    QCOMPARE(BatchStem(7, u"Example Domain"_s), u"000007 Example Domain"_s);
    // Six digits is a minimum width: a seven-digit index is written in full, not cut.
    QCOMPARE(BatchStem(1234567, u"x"_s), u"1234567 x"_s);
}

// As these tests need no window, a QCoreApplication is enough, and they run on a machine without a
// display.
QTEST_GUILESS_MAIN(TestBatchReport)
#include "tst_batchreport.moc"
