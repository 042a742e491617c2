/*
 * Checks how text from options and files becomes capture settings: lengths, byte counts, page
 * ranges, cookie files and whole option sets, plus the comparison of two URLs by origin. Qt Test
 * runs a slot once per row of the table built by its _data partner, and QFETCH reads the columns
 * back by name and type. The number readers answer with a bool and fill an out parameter, while
 * the option and cookie calls answer with a fault text that is empty on success. Options are taken
 * one by one into a TCaptureOptions, then settled together, before record() turns them into JSON.
 */
#include "capture/captureoptions.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Qt Test finds the tests through the meta-object, so a new one must be a private slot, and its
// table must carry the same name plus _data.
class TestCaptureOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lengths_data();
    void lengths();
    void byteCounts_data();
    void byteCounts();
    void archiveOptions_data();
    void archiveOptions();
    void pageRanges_data();
    void pageRanges();
    void cookiesFiles_data();
    void cookiesFiles();
    void recordKeepsNoSecret();
    void sameOrigin_data();
    void sameOrigin();
};

void TestCaptureOptions::lengths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("inches");
    // Worked out in inches: 25.4 mm / 25.4 = 1, 5.08 cm / 2.54 = 2 and 96 px / 96 = 1.
    QTest::newRow("millimetres") << u"25.4mm"_s << true << 1.0;
    QTest::newRow("centimetres") << u"5.08cm"_s << true << 2.0;
    QTest::newRow("inches") << u"0.5in"_s << true << 0.5;
    QTest::newRow("CSS pixels") << u"96px"_s << true << 1.0;
    QTest::newRow("a bare number is inches") << u"0.4"_s << true << 0.4;
    // Refused rows carry 0.0 only to fill the column; lengths() doesn't compare it.
    QTest::newRow("an unknown unit") << u"3pt"_s << false << 0.0;
    QTest::newRow("negative") << u"-1in"_s << false << 0.0;
    QTest::newRow("nothing") << QString() << false << 0.0;
}

void TestCaptureOptions::lengths() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, inches);
    double read = 0;
    QCOMPARE(ReadLength(text, &read), valid);
    // A tolerance is used because dividing by a unit such as 2.54 in binary floating point need
    // not give the exact decimal result.
    if (valid)
        QVERIFY(qAbs(read - inches) < 1e-9);
}

void TestCaptureOptions::byteCounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("bare") << u"4096"_s << true << qint64(4096);
    QTest::newRow("megabytes, in thousands") << u"100MB"_s << true << qint64(100000000);
    // Binary units count in powers of 1024: 2 << 20 is 2097152, where 2 MB would be 2000000. The
    // blank before the unit is accepted.
    QTest::newRow("mebibytes") << u"2 MiB"_s << true << qint64(2 << 20);
    // 3000000000 is beyond a signed 32-bit int, so the count has to stay 64-bit all the way.
    QTest::newRow("any case") << u"3gb"_s << true << qint64(3000000000);
    // Refused although 1.5 MB would come to a whole 1500000 bytes: the number itself must be
    // whole.
    QTest::newRow("a fraction") << u"1.5MB"_s << false << qint64(0);
    QTest::newRow("an unknown unit") << u"10TB"_s << false << qint64(0);
    // The digits alone fit a qint64; only multiplying them by 1073741824 overflows. The row
    // therefore needs the product checked, not just the parsing.
    QTest::newRow("too many to count") << u"99999999999999999GiB"_s << false << qint64(0);
}

void TestCaptureOptions::byteCounts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, bytes);
    qint64 read = 0;
    QCOMPARE(ReadByteCount(text, &read), valid);
    if (valid)
        QCOMPARE(read, bytes);
}

void TestCaptureOptions::archiveOptions_data() {
    QTest::addColumn<QStringList>("options"); // name, value, name, value...
    QTest::addColumn<QString>("fault");       // from taking one, or from settling them
    QTest::newRow("an archive and its limit")
        << QStringList{u"archive"_s, u"run.wacz"_s, u"archive-max-body"_s, u"1MB"_s} << QString();
    QTest::newRow("an archive that is no WACZ") << QStringList{u"archive"_s, u"run.warc"_s}
                                                << u"'run.warc' is not the name of a WACZ file (NAME.wacz)"_s;
    QTest::newRow("a limit of nothing")
        << QStringList{u"archive"_s, u"run.wacz"_s, u"archive-max-body"_s, u"0"_s}
        << u"'0' is not a number of bytes (such as 100MB)"_s;
    QTest::newRow("a limit without an archive")
        << QStringList{u"archive-max-body"_s, u"5MB"_s}
        << u"--archive-max-body: it is the limit of --archive FILE.wacz, which is not given"_s;
}

void TestCaptureOptions::archiveOptions() {
    QFETCH(QStringList, options);
    QFETCH(QString, fault);
    TCaptureOptions taken;
    QString said;
    // Stops at the first fault so that a later pair can't overwrite its text. Settling then runs
    // only if each pair was taken, which lets a single fault column serve both stages.
    for (qsizetype i = 0; i + 1 < options.size() && said.isEmpty(); i += 2)
        said = TakeCaptureOption(options.at(i), options.at(i + 1), &taken);
    if (said.isEmpty())
        said = SettleCaptureOptions(&taken);
    QCOMPARE(said, fault);
    // The values below belong to the one row without a fault, where 1MB is read as 1000000 bytes.
    // Another good row with other values would need columns of its own.
    if (fault.isEmpty()) {
        QCOMPARE(taken.archive, u"run.wacz"_s);
        QCOMPARE(taken.archiveMaxBody, qint64(1000000));
        QCOMPARE(taken.record().value(u"archive"_s).toString(), u"run.wacz"_s);
    }
}

void TestCaptureOptions::pageRanges_data() {
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<bool>("valid");
    QTest::newRow("one page") << u"7"_s << true;
    // A blank after a comma is allowed, and 9-9 counts as a range of one page.
    QTest::newRow("ranges and pages") << u"1-3, 7,9-9"_s << true;
    QTest::newRow("backwards") << u"3-1"_s << false;
    // Pages count from 1, so a range starting at 0 is refused even though its end is valid.
    QTest::newRow("page zero") << u"0-2"_s << false;
    QTest::newRow("open range") << u"4-"_s << false;
    QTest::newRow("words") << u"all"_s << false;
    QTest::newRow("an empty part") << u"1,,2"_s << false;
}

void TestCaptureOptions::pageRanges() {
    QFETCH(QString, ranges);
    QFETCH(bool, valid);
    QCOMPARE(ValidPageRanges(ranges), valid);
}

void TestCaptureOptions::cookiesFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("cookies"); // name=value@domain path secure httpOnly
    // The tab-separated fields are domain, subdomain flag, path, secure flag, expiry, name and
    // value. A TRUE subdomain flag shows up as a leading dot on the domain, and FALSE leaves the
    // host as written. The #HttpOnly_ prefix marks a cookie, so that line must not be skipped as a
    // comment. Both CRLF and LF endings occur here.
    QTest::newRow("curl's, with its HttpOnly mark and a comment")
        << "# Netscape HTTP Cookie File\n\nexample.com\tTRUE\t/\tTRUE\t1999999999\tsid\tabc\r\n"
           "#HttpOnly_example.org\tFALSE\t/app\tFALSE\t0\ttok\txyz\n"_ba
        << QString()
        << QStringList{u"sid=abc@.example.com / secure"_s, u"tok=xyz@example.org /app httponly"_s};
    QTest::newRow("a line short of fields")
        << "example.com\tTRUE\t/\tTRUE\t0\tsid\n"_ba << u"line 1 is not a cookie"_s << QStringList();
    QTest::newRow("an expiry that is no number") << "# x\nexample.com\tTRUE\t/\tTRUE\tsoon\tsid\tv\n"_ba
                                                 << u"line 2 is not a cookie"_s << QStringList();
    // The expiry may have a fraction in JSON, and a domain that already starts with a dot keeps
    // just that one.
    QTest::newRow("a JSON export")
        << R"([{"name":"a","value":"1","domain":".example.com","path":"/","secure":true,"httpOnly":true,"expirationDate":1999999999.5}])"_ba
        << QString() << QStringList{u"a=1@.example.com / secure httponly"_s};
    QTest::newRow("JSON without a domain")
        << R"([{"name":"a","value":"1"}])"_ba << u"cookie 1 of the array"_s << QStringList();
    QTest::newRow("JSON that is no array")
        << "[1, 2"_ba << u"it is neither a cookies.txt nor"_s << QStringList();
}

void TestCaptureOptions::cookiesFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, fault);
    QFETCH(QStringList, cookies);
    QList<QNetworkCookie> read;
    const QString said = ReadCookiesFile(file, &read);
    // Rows may hold just the beginning of a message. Any text starts with an empty string, so
    // success needs its own isEmpty() check or an unexpected fault would pass.
    QVERIFY2(fault.isEmpty() ? said.isEmpty() : said.startsWith(fault), qPrintable(said));
    if (!fault.isEmpty())
        return;
    QStringList shown;
    // Flattens each cookie to one line, such as "sid=abc@.example.com / secure", so that a
    // mismatch is readable. The expiry is left out and so isn't compared.
    for (const QNetworkCookie &cookie : std::as_const(read))
        shown.append(QString::fromUtf8(cookie.name() + '=' + cookie.value()) + u'@' + cookie.domain() + u' ' +
                     cookie.path() + (cookie.isSecure() ? u" secure"_s : QString()) +
                     (cookie.isHttpOnly() ? u" httponly"_s : QString()));
    QCOMPARE(shown, cookies);
}

// The record may name what was set but must not carry credentials: a header keeps its name without
// its value, and a user keeps the name without the password.
void TestCaptureOptions::recordKeepsNoSecret() {
    TCaptureOptions options;
    // Untouched options give an empty object.
    QCOMPARE(options.record(), QJsonObject());
    QCOMPARE(TakeCaptureOption(u"header"_s, u"Authorization: Bearer tok-1"_s, &options), QString());
    QCOMPARE(TakeCaptureOption(u"user"_s, u"ann:pa55"_s, &options), QString());
    QCOMPARE(TakeCaptureOption(u"paper"_s, u"210mmx297mm"_s, &options), QString());
    QCOMPARE(SettleCaptureOptions(&options), QString());
    // Compact form matters: the indented form puts blanks and line breaks between keys and values,
    // and the searches below would miss.
    const QByteArray record = QJsonDocument(options.record()).toJson(QJsonDocument::Compact);
    QVERIFY(record.contains("\"headers\":[\"Authorization\"]"));
    QVERIFY(record.contains("\"user\":\"ann\""));
    QVERIFY(record.contains("\"paper\""));
    // Searches the whole text rather than one key, so the value is noticed wherever in the record
    // it turns up.
    QVERIFY(!record.contains("tok-1"));
    QVERIFY(!record.contains("pa55"));
}

void TestCaptureOptions::sameOrigin_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("same");
    // Against the entry https://example.com/app/.
    QTest::newRow("another path") << u"https://example.com/api/data?x=1"_s << true;
    // 443 is the default for https, so a URL that spells it out must equal one that leaves it out.
    // QUrl::port() gives -1 for the latter unless a default is passed.
    QTest::newRow("the default port said") << u"https://example.com:443/"_s << true;
    QTest::newRow("another port") << u"https://example.com:8443/"_s << false;
    QTest::newRow("plain HTTP") << u"http://example.com/"_s << false;
    QTest::newRow("a subdomain") << u"https://cdn.example.com/"_s << false;
    // The entry's host is a mere prefix of this one, so hosts have to be compared whole.
    QTest::newRow("a look-alike host") << u"https://example.com.evil.test/"_s << false;
}

void TestCaptureOptions::sameOrigin() {
    QFETCH(QString, url);
    QFETCH(bool, same);
    QCOMPARE(SameOrigin(QUrl(url), QUrl(u"https://example.com/app/"_s)), same);
    // No entry: no origin is its.
    QVERIFY(!SameOrigin(QUrl(url), QUrl()));
}

// Runs the slots under a QCoreApplication, without a GUI. The .moc include comes after the class
// because moc's output for a Q_OBJECT class in a .cpp needs its definition.
QTEST_GUILESS_MAIN(TestCaptureOptions)
#include "tst_captureoptions.moc"
