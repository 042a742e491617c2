/*
 * Checks how a page title or a custom name becomes a file name: it is sanitised, shortened to fit
 * the file system, then numbered if the name is taken. The pure text steps are compared directly
 * from tables, while the steps that look at existing files work in a temporary directory. Order
 * matters when they are chained, because the number is added after the shortening and must still
 * fit.
 */
#include "capture/outputnaming.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Leaves an empty file at the path, closed when f goes out of scope; an existing file would be
// truncated. False means it couldn't be opened.
bool touch(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TestOutputNaming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sanitize_data();
    void sanitize();
    void uniqueFileName_data();
    void uniqueFileName();
    void longNamesFitLinuxLimit_data();
    void longNamesFitLinuxLimit();
    void baseNames_data();
    void baseNames();
};

void TestOutputNaming::sanitize_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("slash and colon") << u"A/B: C"_s << u"A B C"_s;
    // Each of the sixteen characters becomes a blank, then each pair of blanks becomes one in a
    // single pass, leaving eight. The same pass turns three blanks into two, as one is left
    // without a partner.
    QTest::newRow("all sixteen") << u"a\"*+,/:;<=>?[\\]^|b"_s << u"a        b"_s;
    QTest::newRow("three blanks become two") << u"a   b"_s << u"a  b"_s;
    QTest::newRow("four blanks become two") << u"a    b"_s << u"a  b"_s;
    QTest::newRow("blanks only") << u"     "_s << u"NoName"_s;
    QTest::newRow("empty") << QString() << u"NoName"_s;
    QTest::newRow("only replaced characters") << u"///"_s << u"NoName"_s;
    // Only the ends are trimmed: the tab, \x01 and newline go, while \x02 in the middle stays.
    QTest::newRow("control characters trimmed at the ends, kept inside")
        << u"\t\x01Title\x02 x\n"_s << u"Title\x02 x"_s;
    QTest::newRow("dots and non-Latin kept") << u"v1.2 — Über 中文"_s << u"v1.2 — Über 中文"_s;
    // A leading dot would hide the file on Linux.
    QTest::newRow("leading dot dropped") << u".NET tips"_s << u"NET tips"_s;
    QTest::newRow("dots only") << u"..."_s << u"NoName"_s;
    // Dots and blanks are stripped from the start in any mixture, but the final dot stays.
    QTest::newRow("dots and blanks at the start") << u" . .. x."_s << u"x."_s;
    // These marks are removed, not replaced by blanks. U+202E reverses the display of what
    // follows, so the name could appear to end in "png" while it ends in "exe".
    QTest::newRow("direction marks dropped")
        << u"invoice\u202Egnp.exe\u202C \u2066x\u2069\u200F\u061C"_s << u"invoicegnp.exe x"_s;
    QTest::newRow("full-width characters above 255 kept") << u"a／b：c"_s << u"a／b：c"_s;
    QTest::newRow("250 characters cut to 200") << QString(250, u'x') << QString(200, u'x');
    // The cut falls right after the blank, which survives, so trimming comes before cutting.
    QTest::newRow("cut keeps a trailing blank")
        << QString(199, u'x') + u" yy"_s << QString(199, u'x') + u" "_s;
    // Linux ends a file name at a NUL, so the file would land under another name.
    QTest::newRow("NUL inside becomes a blank")
        << u"Example :oma"_s + QString(3, QChar(0)) + u"in"_s << u"Example oma  in"_s;
    QTest::newRow("NUL alone") << QString(1, QChar(0)) << u"NoName"_s;
    // Each emoji takes two UTF-16 units, so a cut at 200 would keep half of the first one. The
    // name stops at 199 instead.
    QTest::newRow("cut never splits a surrogate pair") << QString(199, u'x') + u"😀😀"_s << QString(199, u'x');
}

void TestOutputNaming::sanitize() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(SanitizeFileName(title), name);
}

void TestOutputNaming::uniqueFileName_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("given");
    QTest::newRow("free") << QStringList() << u"Report.pdf"_s << u"Report.pdf"_s;
    QTest::newRow("taken") << QStringList{u"Report.pdf"_s} << u"Report.pdf"_s << u"Report (2).pdf"_s;
    QTest::newRow("two taken") << QStringList{u"Report.pdf"_s, u"Report (2).pdf"_s} << u"Report.pdf"_s
                               << u"Report (3).pdf"_s;
    // An existing " (2)" is treated as part of the stem and not counted up, so the result is not
    // "a (3).pdf".
    QTest::newRow("numbers never pile up")
        << QStringList{u"a (2).pdf"_s} << u"a (2).pdf"_s << u"a (2) (2).pdf"_s;
    QTest::newRow("no extension") << QStringList{u"temp"_s} << u"temp"_s << u"temp (2)"_s;
    // The number goes before the last dot only.
    QTest::newRow("dots inside the stem")
        << QStringList{u"v1.2 notes.pdf"_s} << u"v1.2 notes.pdf"_s << u"v1.2 notes (2).pdf"_s;
}

void TestOutputNaming::uniqueFileName() {
    QFETCH(QStringList, existing);
    QFETCH(QString, asked);
    QFETCH(QString, given);
    // A fresh directory for each row, deleted with its files at the end of the slot, keeps rows
    // from seeing each other's names.
    QTemporaryDir dir;
    for (const QString &name : existing)
        QVERIFY(touch(dir.filePath(name)));
    QCOMPARE(UniqueFileName(dir.filePath(asked)), dir.filePath(given));
}

void TestOutputNaming::longNamesFitLinuxLimit_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("copies");
    // Linux limits a name to 255 bytes, not characters. 200 of these characters take 600 bytes in
    // UTF-8, so the 200-character cut alone isn't enough.
    QTest::newRow("Chinese title, 200 characters of 3 bytes") << QString(300, QChar(0x4E2D)) << 3;
    QTest::newRow("emoji title") << QString::fromUtf8(QByteArray(300, 'x')).replace(u"x"_s, u"😀"_s) << 2;
    QTest::newRow("Latin title") << QString(300, u'x') << 2;
}

void TestOutputNaming::longNamesFitLinuxLimit() {
    QFETCH(QString, title);
    QFETCH(int, copies);
    QTemporaryDir dir;
    const QString prefix = dir.path() + u'/';
    QStringList made;
    for (int i = 0; i < copies; ++i) {
        // Fitting comes before numbering, so it has to leave room for a suffix such as " (3)" as
        // well as the extension.
        const QString path = UniqueFileName(FitFileName(prefix, SanitizeFileName(title), u".pdf"_s));
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
        QVERIFY(name.endsWith(i == 0 ? u".pdf"_s : u" (%1).pdf"_s.arg(i + 1)));
        // A character cut in half would come back from the file name encoding as U+FFFD.
        QVERIFY(!name.contains(QChar(QChar::ReplacementCharacter)));
        // Creating the file makes the name taken for the next round, and shows that the file
        // system accepts its length.
        QVERIFY2(touch(path), qPrintable(path));
        made.append(path);
    }
    // Equal paths would collapse here and leave fewer than the number of copies.
    made.removeDuplicates();
    QCOMPARE(made.size(), copies);
}

void TestOutputNaming::baseNames_data() {
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("customName");
    QTest::addColumn<bool>("datetime");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("outputBase");
    // Without a custom name, the other settings have no effect: neither the date nor a number is
    // added.
    QTest::newRow("title") << false << u"Screenshot"_s << true << 0 << u"A B"_s << u"A B"_s;
    // The index starts at 0 and the number at 1, so index 2 gives "Screenshot3".
    QTest::newRow("custom") << true << u"Screenshot"_s << false << 2 << u"Screenshot"_s << u"Screenshot3"_s;
    // The number follows the seconds with no separator: "09-30-00" and 1 give "09-30-001".
    QTest::newRow("custom with date and time")
        << true << u"Screenshot"_s << true << 0 << u"Screenshot 2024-05-01_09-30-00"_s
        << u"Screenshot 2024-05-01_09-30-001"_s;
    QTest::newRow("custom name is sanitised") << true << u"a/b"_s << false << 0 << u"a b"_s << u"a b1"_s;
    QTest::newRow("empty custom name") << true << QString() << false << 0 << u"NoName"_s << u"NoName1"_s;
}

void TestOutputNaming::baseNames() {
    QFETCH(bool, custom);
    QFETCH(QString, customName);
    QFETCH(bool, datetime);
    QFETCH(int, index);
    QFETCH(QString, base);
    QFETCH(QString, outputBase);
    const TNamingSettings naming{custom, customName, datetime};
    // The moment is passed in, so the expected text doesn't depend on the clock.
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 30, 0));
    QCOMPARE(BaseName(naming, u"A/B"_s, now), base);
    QCOMPARE(OutputBaseNameFor(naming, u"A/B"_s, index, now), outputBase);
    // Single digits are padded to two, so 5 minutes and 9 seconds read "05-09".
    QCOMPARE(DateTimeText(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))), u"2024-12-31_23-05-09"_s);
}

QTEST_APPLESS_MAIN(TestOutputNaming)
#include "tst_outputnaming.moc"
