/*
 * Checks how settings files are read, rewritten and protected when something goes wrong. Most
 * tests put exact bytes into a temporary settings.ini, load them into a TMemIniFile, and compare
 * either the values it gives or the bytes it writes back. Writes change only the copy in memory
 * until updateFile puts the whole of it on disk, so the failure tests look at both: the old file
 * must survive, and the values in memory must still be there for a later attempt.
 * OpenSettingsStore is tested as the layer that recovers from a file load refuses.
 */
#include "app/apperror.h"
#include "app/inistore.h"
#include "app/settingsstore.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// Qt Test runs a slot once for each row of the slot with the same name and _data. Each run makes
// its own temporary folder, so no settings file passes from one to another.
class TestIniStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void readInteger_data();
    void readInteger();
    void rewritesWholeFileAsUtf8WithBom();
    void keepsLinesItDoesNotUnderstand();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void unreadableSettingsAreMovedAside();
    void failedWriteKeepsValueForNextWrite();
    void readOnlyFileIsNotReplaced();
    void hugeLinesAreRead();
};

// The key is looked up in the section Settings in every row. Where exists is false the value
// column is not used, as the test then expects the default.
void TestIniStore::reads_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QByteArray("[Settings]\nDelay=5\n") << u"Delay"_s << true << u"5"_s;
    QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF[Settings]\r\nDelay=5\r\n") << u"Delay"_s
                                   << true << u"5"_s;
    // Three lines separated by CR alone, the last one without any line end; Delay must still come
    // out as 7.
    QTest::newRow("lone CR") << QByteArray("[Settings]\rA=1\rDelay=7") << u"Delay"_s << true << u"7"_s;
    QTest::newRow("key and section in odd case")
        << QByteArray("[sEtTiNgS]\nDELAY=9\n") << u"Delay"_s << true << u"9"_s;
    QTest::newRow("value keeps its case")
        << QByteArray("[Settings]\nAllowDownloads=on\n") << u"AllowDownloads"_s << true << u"on"_s;
    QTest::newRow("value keeps inner and trailing blanks")
        << QByteArray("[Settings]\nClickLinkText=Read  more \n") << u"ClickLinkText"_s << true
        << u"Read  more "_s;
    // A key with nothing after the equals sign is present, so the reader must give an empty string
    // and not the default.
    QTest::newRow("empty value exists")
        << QByteArray("[Settings]\nClickLinkText=\n") << u"ClickLinkText"_s << true << QString();
    QTest::newRow("colon belongs to the key") << QByteArray("[Settings]\nDestinationDirectory:=/home/u/out\n")
                                              << u"DestinationDirectory:"_s << true << u"/home/u/out"_s;
    // Only the first equals sign divides the line: the key is ClickLinkText and the value a=b.
    QTest::newRow("value holds further equals signs")
        << QByteArray("[Settings]\nClickLinkText=a=b\n") << u"ClickLinkText"_s << true << u"a=b"_s;
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Settings]\nDelay=1\nDelay=2\n") << u"Delay"_s << true << u"1"_s;
    // Delay stands in the second Settings block, after Other, and is found as if both blocks were
    // one.
    QTest::newRow("repeated section continues it")
        << QByteArray("[Settings]\nA=1\n[Other]\nB=2\n[Settings]\nDelay=4\n") << u"Delay"_s << true << u"4"_s;
    QTest::newRow("key in another section")
        << QByteArray("[Other]\nDelay=5\n") << u"Delay"_s << false << QString();
    QTest::newRow("key before any section")
        << QByteArray("Delay=5\n[Settings]\n") << u"Delay"_s << false << QString();
    QTest::newRow("non-ASCII value")
        << QByteArray("[Settings]\nCustomFilename=Bildschirmfoto \xC3\xA4\xE4\xB8\xAD\n")
        << u"CustomFilename"_s << true << u"Bildschirmfoto ä中"_s;
    // The length is given because a QByteArray built from a plain literal would stop at the NUL:
    // 11 bytes for the section line, 5 for the key and its equals sign, 3 control bytes and the
    // line end make 20. Loading must accept them without an exception.
    QTest::newRow("NUL bytes are text too") << QByteArray("[Settings]\nJunk=\x01"
                                                          "\0"
                                                          "\x02\n",
                                                          20)
                                            << u"Delay"_s << false << QString();
}

void TestIniStore::reads() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(bool, exists);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    QVERIFY(writeAll(path, content));
    TMemIniFile ini(path);
    ini.load();
    QCOMPARE(ini.valueExists(u"Settings"_s, key), exists);
    // The default is a text that no row contains, so a missing key cannot be mistaken for an empty
    // value.
    QCOMPARE(ini.readString(u"Settings"_s, key, u"<default>"_s), exists ? value : u"<default>"_s);
}

// The test passes 3 as the default, so an expected 3 means the text was rejected as a whole. For
// example, 12s gives 3 and not 12, and 99999999999 gives 3 because it exceeds the largest int,
// 2147483647.
void TestIniStore::readInteger_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("letters") << QByteArray("abc") << 3;
    QTest::newRow("empty") << QByteArray("") << 3;
    QTest::newRow("trailing letters") << QByteArray("12s") << 3;
    QTest::newRow("beyond int") << QByteArray("99999999999") << 3;
    QTest::newRow("fraction") << QByteArray("1.5") << 3;
}

void TestIniStore::readInteger() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    QVERIFY(writeAll(path, "[Settings]\nDelay=" + value + "\n"));
    TMemIniFile ini(path);
    ini.load();
    QCOMPARE(ini.readInteger(u"Settings"_s, u"Delay"_s, 3), expected);
}

void TestIniStore::rewritesWholeFileAsUtf8WithBom() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    TMemIniFile ini(path);
    // There is no file yet; load accepts that and leaves the store empty.
    ini.load();
    ini.writeString(u"Settings"_s, u"DestinationDirectory:"_s, u"/tmp/Ausgabe ä"_s);
    ini.writeInteger(u"Settings"_s, u"Delay"_s, 7);
    // Names are matched without regard to case, so this replaces the 7 written above instead of
    // adding a second key. The file keeps the spelling that came first, which gives Delay=8.
    ini.writeString(u"settings"_s, u"delay"_s, u"8"_s);
    ini.updateFile();
    QCOMPARE(readAll(path),
             QByteArray("\xEF\xBB\xBF[Settings]\nDestinationDirectory:=/tmp/Ausgabe \xC3\xA4\nDelay=8\n\n"));
    // Hidden entries are listed as well, so a temporary file left over from the writing would show
    // up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.ini"_s});
}

// A comment line and a repeated key must survive a rewrite in their places. Writing Delay changes
// the first of the two, the same one that reading uses, so 5 becomes 9 and the 6 stays. The
// rewrite also adds the byte order mark and a blank line after each section.
void TestIniStore::keepsLinesItDoesNotUnderstand() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    QVERIFY(writeAll(path, "[Settings]\n; a note\nDelay=5\nDelay=6\n[Other]\nX=1\n"));
    TMemIniFile ini(path);
    ini.load();
    ini.writeString(u"Settings"_s, u"Delay"_s, u"9"_s);
    ini.updateFile();
    QCOMPARE(readAll(path),
             QByteArray("\xEF\xBB\xBF[Settings]\n; a note\nDelay=9\nDelay=6\n\n[Other]\nX=1\n\n"));
}

void TestIniStore::unreadableFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("invalid UTF-8") << QByteArray("[Settings]\nDelay=\xE9t\xE9\n");
    // The length is explicit because the bytes include NULs, which would otherwise end the array
    // early.
    QTest::newRow("binary junk") << QByteArray("\xFF\xFE\x00\xD8\x00\x00\xC0\xAF\x80\x81", 10);
    // The first two bytes of a three-byte character, with the file ending before the third. A
    // decoder that merely waits for more input would miss this error.
    QTest::newRow("cut multi-byte sequence") << QByteArray("[Settings]\nA=\xE4\xB8");
}

void TestIniStore::unreadableFilesAreRefused() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    QVERIFY(writeAll(path, content));
    TMemIniFile ini(path);
    QVERIFY_THROWS_EXCEPTION(TAppError, ini.load());
}

void TestIniStore::unreadableSettingsAreMovedAside() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    const QByteArray junk("[Settings]\nDelay=\xE9\n");
    // An older .bad file is already in the way, so moving the unreadable one aside has to replace
    // it.
    QVERIFY(writeAll(path + u".bad"_s, "an older bad file"));
    QVERIFY(writeAll(path, junk));
    const auto store = OpenSettingsStore(path);
    // The caller gets a usable, empty store instead of an exception.
    QVERIFY(!store->valueExists(u"Settings"_s, u"Delay"_s));
    // Nothing is put in place of the moved file until updateFile is called.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(readAll(path + u".bad"_s), junk);
    store->writeString(u"Settings"_s, u"Delay"_s, u"4"_s);
    store->updateFile();
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[Settings]\nDelay=4\n\n"));
}

void TestIniStore::failedWriteKeepsValueForNextWrite() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"data"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + u"/settings.ini"_s;
    QVERIFY(writeAll(path, "[Settings]\nDelay=5\n"));
    TMemIniFile ini(path);
    ini.load();
    // A vanished folder fails the write for root as well as for a user.
    QVERIFY(QDir(folder).removeRecursively());
    ini.writeString(u"Settings"_s, u"Delay"_s, u"6"_s);
    try {
        ini.updateFile();
        QFAIL("writing into a vanished folder succeeded");
    } catch (const TAppError &e) {
        // The message has to name the file, so that the user can tell which one could not be
        // written.
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir().mkdir(folder));
    // Only Orientation is written after the failure. Delay=6 in the expected file therefore comes
    // from the write that failed earlier and stayed in memory.
    ini.writeString(u"Settings"_s, u"Orientation"_s, u"Landscape"_s);
    ini.updateFile();
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[Settings]\nDelay=6\nOrientation=Landscape\n\n"));
    // A write that stops part-way, as on a full disk, is never committed.
    ini.writeString(u"Settings"_s, u"ClickLinkText"_s, QString(4000, u'x'));
    {
        // The value alone has 4000 characters, so the output cannot fit into 1024 bytes. The limit
        // object lives only in this block and is gone before the file is read back.
        const TFileSizeLimit limit(1024);
        QVERIFY_THROWS_EXCEPTION(TAppError, ini.updateFile());
    }
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[Settings]\nDelay=6\nOrientation=Landscape\n\n"));
}

// Replacing a file by renaming another over it needs write permission on the folder, not on the
// file, so a read-only file would not stop that by itself. updateFile must refuse nonetheless. The
// expected bytes have no byte order mark, which any rewrite would have added.
void TestIniStore::readOnlyFileIsNotReplaced() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    QVERIFY(writeAll(path, "[Settings]\nDelay=5\n"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    TMemIniFile ini(path);
    ini.load();
    ini.writeString(u"Settings"_s, u"Delay"_s, u"6"_s);
    QVERIFY_THROWS_EXCEPTION(TAppError, ini.updateFile());
    QCOMPARE(readAll(path), QByteArray("[Settings]\nDelay=5\n"));
}

void TestIniStore::hugeLinesAreRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    // 4 MiB in one line. Delay follows it, so the test also shows that reading goes on correctly
    // after the long line.
    const QByteArray huge(4 * 1024 * 1024, 'x');
    QVERIFY(writeAll(path, "[Settings]\nClickLinkText=" + huge + "\nDelay=12\n"));
    TMemIniFile ini(path);
    ini.load();
    QCOMPARE(ini.readString(u"Settings"_s, u"ClickLinkText"_s, QString()).size(), huge.size());
    QCOMPARE(ini.readInteger(u"Settings"_s, u"Delay"_s, 3), 12);
}

QTEST_APPLESS_MAIN(TestIniStore)
#include "tst_inistore.moc"
