#include "app/apperror.h"
#include "app/identity.h"
#include "app/versionblock.h"
#include "app/versioninfo.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

// GLINTPAGE_TEST_DATA is a string literal set by the build, so it joins with the folder name at
// compile time.
QString fixture(const QString &name) {
    return QStringLiteral(GLINTPAGE_TEST_DATA "/versioninfo/") + name;
}

// The version block as it sits in the fixture file, for tests that damage it.
QByteArray fixtureBlock() {
    QFile file(fixture(u"full.elf"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Finds the start of the block's key in UTF-16; the length 11 is given because the pattern
    // contains zeros. The key follows three 16-bit words, so the block begins 6 bytes before it. A
    // key that is not found gives -1 - 6 = -7, which the next line turns into an empty block.
    const qsizetype at = bytes.indexOf(QByteArray("V\0S\0_\0V\0E\0R", 11)) - 6;
    // The block's first word is its own length in bytes, least significant byte first, and says
    // how much to take.
    return at < 0 ? QByteArray() : bytes.mid(at, qFromLittleEndian<quint16>(bytes.constData() + at));
}

} // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEveryStringOfTheFirstTranslation_data();
    void readsEveryStringOfTheFirstTranslation();
    void missingStringsStayEmpty();
    void filesWithoutUsableBlockFail_data();
    void filesWithoutUsableBlockFail();
    void fixedVersion_data();
    void fixedVersion();
    void realExecutableCarriesTheProgramsIdentity();
    void truncatedBlocksAreRefused();
    void lyingLengthsAreRefused();
};

void TestVersionInfo::readsEveryStringOfTheFirstTranslation_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("product");
    QTest::newRow("64-bit ELF") << u"full.elf"_s << u"QUILLAN"_s << u"Glintpage"_s;
    QTest::newRow("32-bit ELF") << u"full32.elf"_s << u"QUILLAN"_s << u"Glintpage"_s;
    QTest::newRow("string table key in lower case")
        << u"lowercase_key.elf"_s << u"QUILLAN"_s << u"Glintpage"_s;
    QTest::newRow("two translations: only the first counts")
        << u"two_translations.elf"_s << u"First"_s << u"First product"_s;
}

void TestVersionInfo::readsEveryStringOfTheFirstTranslation() {
    QFETCH(QString, file);
    QFETCH(QString, company);
    QFETCH(QString, product);
    const TEXEVersionData data = ReadEXEVersionData(fixture(file));
    QCOMPARE(data.CompanyName, company);
    QCOMPARE(data.ProductName, product);
    // The fixture with two translations is checked for its company and product only; the strings
    // below are those of the other fixtures.
    if (file.startsWith(u"two"_s))
        return;
    QCOMPARE(data.FileDescription, u"Glintpage"_s);
    QCOMPARE(data.FileVersion, u"2.4.0.0"_s);
    QCOMPARE(data.InternalName, u"Glintpage"_s);
    QCOMPARE(data.LegalCopyright, u"QUILLAN"_s);
    QCOMPARE(data.LegalTrademarks, u"QUILLAN"_s);
    QCOMPARE(data.OriginalFileName, u"glintpage"_s);
    QCOMPARE(data.ProductVersion, u"2.4.0.0"_s);
    QCOMPARE(data.Comments, u"QUILLAN"_s);
    QCOMPARE(data.PrivateBuild, u"private"_s);
    QCOMPARE(data.SpecialBuild, u"special"_s);
}

void TestVersionInfo::missingStringsStayEmpty() {
    const TEXEVersionData data = ReadEXEVersionData(fixture(u"missing_strings.elf"_s));
    QCOMPARE(data.CompanyName, u"QUILLAN"_s);
    QCOMPARE(data.ProductVersion, u"2.4.0.0"_s);
    QVERIFY(data.Comments.isEmpty());
    QVERIFY(data.PrivateBuild.isEmpty());
    QVERIFY(data.SpecialBuild.isEmpty());
}

// The reason is a part of the expected message, not the whole of it, so the wording around it may
// change.
void TestVersionInfo::filesWithoutUsableBlockFail_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no block") << u"no_block.elf"_s << u"no .versioninfo section"_s;
    QTest::newRow("not ELF") << u"not_elf.txt"_s << u"not an ELF executable"_s;
    QTest::newRow("section table cut off") << u"section_past_end.elf"_s << u"outside the file"_s;
    QTest::newRow("no translation table") << u"no_translation.elf"_s << u"no translation table"_s;
    QTest::newRow("missing file") << u"does-not-exist.elf"_s << u"No such file"_s;
}

void TestVersionInfo::filesWithoutUsableBlockFail() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    try {
        ReadEXEVersionData(fixture(file));
        // Reached only when nothing was thrown; QFAIL records the failure and returns.
        QFAIL("a file without a usable version block was read");
    } catch (const TAppError &e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        // The message has to name the file as well as the reason, so that a user who gave several
        // files knows which one is meant.
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }
}

void TestVersionInfo::fixedVersion_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("appVersion");
    QTest::newRow("2.4.0.0") << u"full.elf"_s << u"2.4"_s;
    QTest::newRow("10.0.3.7") << u"version_10_0_3_7.elf"_s << u"10.0"_s;
    // Without a fixed version the number has all bits set in both 16-bit halves, hence 65535
    // twice, and nothing is thrown even where the file has no block at all.
    QTest::newRow("no fixed information") << u"no_fixed_info.elf"_s << u"65535.65535"_s;
    QTest::newRow("no block at all") << u"no_block.elf"_s << u"65535.65535"_s;
}

void TestVersionInfo::fixedVersion() {
    QFETCH(QString, file);
    QFETCH(QString, appVersion);
    QCOMPARE(FormatAppVersion(GetFileVersionMS(fixture(file))), appVersion);
}

void TestVersionInfo::realExecutableCarriesTheProgramsIdentity() {
    const QString exe = QStringLiteral(GLINTPAGE_EXE);
    // SetAppIdentity fills the App... globals compared below; the title is put together from the
    // company and the product.
    SetAppIdentity(ReadEXEVersionData(exe), GetFileVersionMS(exe));
    QCOMPARE(AppCompanyName, u"QUILLAN"_s);
    QCOMPARE(AppProductName, u"Glintpage"_s);
    QCOMPARE(AppVersion, u"2.4"_s);
    QCOMPARE(AppTitle, u"QUILLAN - Glintpage"_s);
    const TEXEVersionData data = ReadEXEVersionData(exe);
    QCOMPARE(data.FileVersion, u"2.4.0.0"_s);
    QCOMPARE(data.ProductVersion, u"2.4.0.0"_s);
    QCOMPARE(data.Comments, u"QUILLAN"_s);
    QCOMPARE(data.InternalName, u"Glintpage"_s);
}

void TestVersionInfo::truncatedBlocksAreRefused() {
    const QByteArray block = fixtureBlock();
    QVERIFY(block.size() > 100);
    // The undamaged block must parse and answer a query first; otherwise the refusals below would
    // prove nothing about the cuts.
    QVERIFY(TVersionBlock::parse(block).queryValue(u"\\StringFileInfo\\040904E4\\CompanyName"_s));
    // Cut at every length: each is refused with a message, none is read past its end.
    for (qsizetype n = 0; n < block.size(); ++n) {
        // A copy of exactly n bytes, so that reading past the cut would leave the array instead of
        // finding the rest of the block.
        const QByteArray cut(block.constData(), n);
        QVERIFY_THROWS_EXCEPTION(TAppError, TVersionBlock::parse(cut));
    }
}

void TestVersionInfo::lyingLengthsAreRefused() {
    const QByteArray block = fixtureBlock();
    // Every 16-bit word overwritten with a huge value: the parser either
    // refuses the block or reads a consistent one, never beyond the buffer.
    int refused = 0;
    // The bound at + 2 keeps the last write inside the block, also when its size is odd.
    for (qsizetype at = 0; at + 2 <= block.size(); at += 2) {
        QByteArray damaged = block;
        qToLittleEndian<quint16>(0xFFF0, damaged.data() + at);
        try {
            // Both the parse and the query may throw. What the query finds does not matter here,
            // since a damaged word may lie in a text that no length depends on.
            TVersionBlock::parse(damaged).queryValue(u"\\VarFileInfo\\Translation"_s);
        } catch (const TAppError &e) {
            QVERIFY(!e.message().isEmpty());
            ++refused;
        }
    }
    // The root's own length is among the damaged words, so some must be refused.
    QVERIFY(refused > 0);
    QByteArray rootTooLong = block;
    // The root now claims 4 bytes more than the buffer holds, which must be refused every time.
    qToLittleEndian<quint16>(quint16(block.size() + 4), rootTooLong.data());
    QVERIFY_THROWS_EXCEPTION(TAppError, TVersionBlock::parse(rootTooLong));
}

QTEST_APPLESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
