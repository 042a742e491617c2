/*
 * Checks how the interface language is picked and applied, using real files in temporary folders.
 * A language id is looked up in Languages/LanguageCodes.csv, the file named there is loaded, and
 * TranslateText() then answers from it or returns the English text unchanged.
 * LoadInterfaceLanguage() leaves its result in globals (LanguagesFolder, LanguageFilePath,
 * LanguageFiles), so it has to run before they are read, and each call must replace what the last
 * one left. The remaining tests turn locale names and environment variables into such ids.
 */
#include "dialogs/interfacelanguage.h"
#include "dialogs/languageid.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// One file with the cases the reader must cope with: a BOM, a line without a key, the key OK
// twice, an empty translation for No and a last line without a line break. "\xC3\x9C" and "ber"
// are separate literals because b and e are hex digits and would be read as part of the escape.
const QByteArray kGerman = "\xEF\xBB\xBF"
                           "junk line\r\n"
                           "{OK} Gut\r\n"
                           "{OK}Zweites OK\r\n"
                           "{Yes}Ja\r\n"
                           "{No}\r\n"
                           "{About %s}\xC3\x9C"
                           "ber %s\r\n"
                           "{Confirmation}Best\xC3\xA4tigung";

} // namespace

class TestInterfaceLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesLanguageFile_data();
    void choosesLanguageFile();
    void translates_data();
    void translates();
    void unreadableLanguageFileLeavesEnglish();
    void languageIdFromLocale_data();
    void languageIdFromLocale();
    void userLanguageFollowsVariableOrder();
};

// Columns: the content of LanguageCodes.csv, the files to create, the user's language id, and the
// file expected to be in force, where an empty name means English.
void TestInterfaceLanguage::choosesLanguageFile_data() {
    QTest::addColumn<QByteArray>("codeTable");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("inForce");
    const QStringList german{u"german.lang.txt"_s};
    // The result carries the spelling found in the folder, german.lang.txt, and not the capital G
    // of the table.
    QTest::newRow("blanks around code and name, case of the name")
        << QByteArray("1031 , German.lang.txt\r\n") << german << 1031 << u"german.lang.txt"_s;
    QTest::newRow("name without extension never matches")
        << QByteArray("1031,German\n") << german << 1031 << QString();
    QTest::newRow("no line for the user's language")
        << QByteArray("1036,French.lang.txt\n") << german << 1031 << QString();
    // The first line for 1031 names a file that is not there. The search ends with it and does not
    // go on to the second line, which would have matched.
    QTest::newRow("first matching line decides")
        << QByteArray("1031,none.lang.txt\n1031,german.lang.txt\n") << german << 1031 << QString();
    QTest::newRow("junk lines, BOM and CR LF")
        << QByteArray("\xEF\xBB\xBFno comma here\r\n\r\n,\r\n1031,german.lang.txt\r\n") << german << 1031
        << u"german.lang.txt"_s;
    // The BOM (2 bytes) and 20 characters of 2 bytes make 42. The length is given because the text
    // would otherwise end at its first zero byte. Each character has its own literal, as "\0"
    // followed by a digit such as 3 would be read as one octal escape.
    QTest::newRow("UTF-16 code table") << QByteArray("\xFF\xFE"
                                                     "1\0"
                                                     "0\0"
                                                     "3\0"
                                                     "1\0"
                                                     ",\0"
                                                     "g\0"
                                                     "e\0"
                                                     "r\0"
                                                     "m\0"
                                                     "a\0"
                                                     "n\0"
                                                     ".\0"
                                                     "l\0"
                                                     "a\0"
                                                     "n\0"
                                                     "g\0"
                                                     ".\0"
                                                     "t\0"
                                                     "x\0"
                                                     "t\0",
                                                     42)
                                       << german << 1031 << u"german.lang.txt"_s;
    // The table names a file that exists, but its name does not end in lang.txt.
    QTest::newRow("file not matching *lang.txt is not a language file")
        << QByteArray("1031,german.txt\n") << QStringList{u"german.txt"_s} << 1031 << QString();
    QTest::newRow("no code table") << QByteArray() << german << 1031 << QString();
}

void TestInterfaceLanguage::choosesLanguageFile() {
    QFETCH(QByteArray, codeTable);
    QFETCH(QStringList, files);
    QFETCH(int, languageId);
    QFETCH(QString, inForce);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"Languages"_s));
    const QString folder = dir.filePath(u"Languages"_s);
    // An empty table stands for a missing file, so nothing is written for that row.
    if (!codeTable.isEmpty())
        QVERIFY(writeAll(folder + u"/LanguageCodes.csv"_s, codeTable));
    for (const QString &file : files)
        QVERIFY(writeAll(folder + u'/' + file, kGerman));

    // The rows share the globals, so a row that expects English after a German one also shows that
    // the earlier translations are dropped.
    LoadInterfaceLanguage(dir.path(), quint16(languageId));
    QCOMPARE(LanguagesFolder, folder);
    QCOMPARE(LanguageFilePath, inForce.isEmpty() ? QString() : folder + u'/' + inForce);
    QCOMPARE(TranslateText(u"Yes"_s), inForce.isEmpty() ? u"Yes"_s : u"Ja"_s);
    // Every row lists at least one file, so first() is valid.
    if (!files.first().endsWith(u"lang.txt"_s))
        QVERIFY(LanguageFiles.isEmpty());
}

// Keys must match whole and in the same case: "ok" and "O" find nothing although {OK} exists. Of
// the two {OK} lines the first one counts, and the blank after its brace belongs to the
// translation.
void TestInterfaceLanguage::translates_data() {
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first of two lines, blank kept") << u"OK"_s << u" Gut"_s;
    QTest::newRow("case-sensitive key") << u"ok"_s << u"ok"_s;
    QTest::newRow("empty translation leaves English") << u"No"_s << u"No"_s;
    QTest::newRow("format text, non-ASCII") << u"About %s"_s << u"Über %s"_s;
    QTest::newRow("last line without line break") << u"Confirmation"_s << u"Bestätigung"_s;
    QTest::newRow("no line") << u"Print All?"_s << u"Print All?"_s;
    QTest::newRow("prefix of a key is not the key") << u"O"_s << u"O"_s;
}

void TestInterfaceLanguage::translates() {
    QFETCH(QString, english);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"Languages"_s));
    QVERIFY(writeAll(dir.filePath(u"Languages/LanguageCodes.csv"_s), "1031,German.lang.txt\n"));
    QVERIFY(writeAll(dir.filePath(u"Languages/German.lang.txt"_s), kGerman));
    // The folder is new for each row, so the file is read afresh before every lookup.
    LoadInterfaceLanguage(dir.path(), 1031);
    QCOMPARE(TranslateText(english), shown);
}

void TestInterfaceLanguage::unreadableLanguageFileLeavesEnglish() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"Languages"_s));
    QVERIFY(writeAll(dir.filePath(u"Languages/LanguageCodes.csv"_s), "1031,German.lang.txt\n"));
    // A folder bearing the language file's name cannot be read as a file, for root either.
    QVERIFY(QDir(dir.path()).mkdir(u"Languages/German.lang.txt"_s));
    // A readable file with the same content lies beside it. Were it taken as a substitute, "Yes"
    // would come out as "Ja".
    QVERIFY(writeAll(dir.filePath(u"Languages/other.lang.txt"_s), kGerman));
    LoadInterfaceLanguage(dir.path(), 1031);
    QVERIFY(LanguageFilePath.isEmpty());
    // The folder named German.lang.txt is not listed, although its name fits the pattern.
    QCOMPARE(LanguageFiles, QStringList{u"other.lang.txt"_s});
    QCOMPARE(TranslateText(u"Yes"_s), u"Yes"_s);
}

// What follows the dot does not matter, a territory that is not known falls back to its language
// (de_BE gives 1031 like de_DE), and C, POSIX and unknown names give 1033, the id of en_US.
void TestInterfaceLanguage::languageIdFromLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    QTest::newRow("de_DE.UTF-8") << u"de_DE.UTF-8"_s << 1031;
    QTest::newRow("en_US") << u"en_US"_s << 1033;
    QTest::newRow("en_GB.utf8") << u"en_GB.utf8"_s << 2057;
    QTest::newRow("pt_BR") << u"pt_BR"_s << 1046;
    QTest::newRow("language alone") << u"fr"_s << 1036;
    QTest::newRow("unknown territory falls back to language") << u"de_BE.UTF-8"_s << 1031;
    QTest::newRow("modifier") << u"sr_RS@latin"_s << 9242;
    QTest::newRow("C") << u"C"_s << 1033;
    QTest::newRow("POSIX") << u"POSIX"_s << 1033;
    QTest::newRow("C.UTF-8") << u"C.UTF-8"_s << 1033;
    QTest::newRow("unknown") << u"xx_YY"_s << 1033;
}

void TestInterfaceLanguage::languageIdFromLocale() {
    QFETCH(QString, locale);
    QFETCH(int, id);
    QCOMPARE(int(LanguageIdFromLocale(locale)), id);
}

// Takes the variables away one by one to show which comes next. An empty variable counts as not
// set, and of the list in LANGUAGE the first entry decides. The changes last for the rest of the
// process, which does no harm as this is the last test declared.
void TestInterfaceLanguage::userLanguageFollowsVariableOrder() {
    qputenv("LANG", "fr_FR.UTF-8");
    qputenv("LC_MESSAGES", "it_IT.UTF-8");
    qputenv("LC_ALL", "");
    qputenv("LANGUAGE", "de_DE:en_US");
    QCOMPARE(int(UserDefaultUILanguage()), 1031);
    qputenv("LANGUAGE", "");
    // LANGUAGE and LC_ALL are both empty now, so LC_MESSAGES decides, ahead of LANG.
    QCOMPARE(int(UserDefaultUILanguage()), 1040);
    qunsetenv("LC_MESSAGES");
    // Only LANG is left with a value.
    QCOMPARE(int(UserDefaultUILanguage()), 1036);
    qputenv("LC_ALL", "ja_JP.UTF-8");
    // LC_ALL goes before LANG, which still says French.
    QCOMPARE(int(UserDefaultUILanguage()), 1041);
}

// Written by hand instead of QTEST_MAIN so that the locale is set before anything else runs.
// Naming it outright keeps the result independent of the machine's own settings. qExec() returns
// the number of failed tests, so 0 means success.
int main(int argc, char **argv) {
    setlocale(LC_ALL, "C.UTF-8");
    TestInterfaceLanguage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_interfacelanguage.moc"
