/*
 * Checks how ReadListFile and WriteListFile turn file bytes into entries and back, and what
 * happens when either fails. Each data row goes through a real file in a temporary folder, and
 * what was written is also read back, so the two functions are held to one format. Failures are
 * expected as TAppError, and a failed save must leave the earlier file as it was. The main
 * function sets the locale before the tests run.
 */
#include "app/apperror.h"
#include "testfiles.h"
#include "urllist/listfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace Qt::Literals::StringLiterals;

class TestListFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void writesCrLfAfterEveryEntry_data();
    void writesCrLfAfterEveryEntry();
    void missingFileAndFolderFail();
    void failedSaveKeepsTheOldFile();
};

void TestListFile::reads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    // No bytes means no entries, not one empty entry.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // A line break ends an entry and does not open another: three breaks give three entries, the
    // middle one empty.
    QTest::newRow("empty middle line, final CR LF")
        << QByteArray("a\r\n\r\nb\r\n") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("UTF-8 BOM skipped")
        << QByteArray("\xEF\xBB\xBFhttps://a.test/\n") << QStringList{u"https://a.test/"_s};
    // The byte E9 followed by a full stop is not valid UTF-8, so it is read as the single
    // character é.
    QTest::newRow("not UTF-8: locale set with its fallback")
        << QByteArray("caf\xE9.html\n") << QStringList{u"café.html"_s};
    // The length is given because the text contains zero bytes, which would otherwise end it
    // early. The literal is split after \xFE because a hex escape would swallow the letter a that
    // follows.
    QTest::newRow("UTF-16 LE with BOM") << QByteArray("\xFF\xFE"
                                                      "a\0\r\0\n\0\xE4\0",
                                                      10)
                                        << QStringList{u"a"_s, u"ä"_s};
    QTest::newRow("UTF-16 BE with BOM")
        << QByteArray("\xFE\xFF\0a\0\n\0\xE4", 8) << QStringList{u"a"_s, u"ä"_s};
    // The half character at the end is dropped; the whole ones before it are read.
    QTest::newRow("UTF-16 LE with an odd byte count") << QByteArray("\xFF\xFE"
                                                                    "a\0\n\0b",
                                                                    7)
                                                      << QStringList{u"a"_s};
    // The CR is taken as part of the line's end although no LF follows it.
    QTest::newRow("lone CR at the end") << QByteArray("a\r\nb\r") << QStringList{u"a"_s, u"b"_s};
    // Bytes 81 and FF become the characters with the same codes, and the last line counts without
    // a final break.
    QTest::newRow("binary junk is read, never refused")
        << QByteArray("\x00\x81\n\xFF", 4) << QStringList{QString(QChar(0)) + QChar(0x81), u"ÿ"_s};
    QTest::newRow("entries are not trimmed") << QByteArray(" a \nb") << QStringList{u" a "_s, u"b"_s};
}

void TestListFile::reads() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_s);
    QVERIFY(writeAll(path, bytes));
    QCOMPARE(ReadListFile(path), entries);
}

void TestListFile::writesCrLfAfterEveryEntry_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two entries") << QStringList{u"a"_s, u"b"_s} << QByteArray("a\r\nb\r\n");
    // An empty list gives an empty file, while a single empty entry gives one CR LF, so the two
    // stay distinct when read back.
    QTest::newRow("empty list") << QStringList() << QByteArray();
    QTest::newRow("empty entry") << QStringList{QString()} << QByteArray("\r\n");
    QTest::newRow("UTF-8 locale, no BOM") << QStringList{u"café"_s} << QByteArray("caf\xC3\xA9\r\n");
}

void TestListFile::writesCrLfAfterEveryEntry() {
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_s);
    WriteListFile(path, entries);
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(ReadListFile(path), entries);
}

void TestListFile::missingFileAndFolderFail() {
    QTemporaryDir dir;
    // Written out instead of using the macro below because the message is checked too: it must
    // name the file.
    try {
        ReadListFile(dir.filePath(u"missing.txt"_s));
        QFAIL("a missing file was read");
    } catch (const TAppError &e) {
        QVERIFY2(e.message().contains(u"missing.txt"_s), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(TAppError, ReadListFile(dir.path()));
}

void TestListFile::failedSaveKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"gone"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + u"/list.txt"_s;
    QVERIFY(writeAll(path, "old\r\n"));
    // A directory where the temporary file would go makes the save fail for root too.
    QVERIFY_THROWS_EXCEPTION(TAppError, WriteListFile(folder + u"/sub/list.txt"_s, {u"x"_s}));
    // The folder "sub" was never made, so the save above had no place to create its file.
    QCOMPARE(readAll(path), QByteArray("old\r\n"));
    // A write that stops part-way, as on a full disk, is never committed.
    {
        // 500 entries of 20 characters, each with CR LF, come to 11000 bytes, far above the 1024
        // given here.
        const TFileSizeLimit limit(1024);
        QVERIFY_THROWS_EXCEPTION(TAppError, WriteListFile(path, QStringList(500, u"https://example.com/"_s)));
    }
    QCOMPARE(readAll(path), QByteArray("old\r\n"));
    // Hidden files are listed too, so a temporary file left by the failed save would show up even
    // with a leading dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"list.txt"_s});
}

int main(int argc, char **argv) {
    // Must come before the tests: the rows that depend on the locale would otherwise run under the
    // plain C locale.
    setlocale(LC_ALL, "C.UTF-8");
    TestListFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_listfile.moc"
