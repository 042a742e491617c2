#include "app/textcodec.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void decode_data();
    void decode();
};

void TestTextCodec::splitLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("no final break") << u"a\nb"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("final break adds nothing") << u"a\r\nb\r\n"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty middle line") << u"a\r\n\r\nb\r\n"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("mixed endings") << u"a\rb\nc\r\nd"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // Only a CR directly followed by LF counts as one break; in the other order an empty line lies
    // between the two.
    QTest::newRow("LF CR is two breaks") << u"a\n\rb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("lone CR at the end") << u"a\r"_s << QStringList{u"a"_s};
    QTest::newRow("only a break") << u"\n"_s << QStringList{QString()};
}

void TestTextCodec::splitLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitLines(text), lines);
}

void TestTextCodec::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and "1031" would become part of it.
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF"
                                             "1031,German.lang.txt")
                               << u"1031,German.lang.txt"_s;
    // The length is given because the bytes contain zeros, at which a plain C string would end: 2
    // for the mark and 3 times 2 for the characters make 8. The splits keep a digit after \0 from
    // being read as part of an octal escape.
    QTest::newRow("UTF-16 LE BOM") << QByteArray("\xFF\xFE"
                                                 "1\0"
                                                 "0\0"
                                                 "\xE4\0",
                                                 8)
                                   << u"10ä"_s;
    QTest::newRow("UTF-16 BE BOM") << QByteArray("\xFE\xFF\0"
                                                 "1\0"
                                                 "0\0\xE4",
                                                 8)
                                   << u"10ä"_s;
    QTest::newRow("UTF-8 without BOM") << QByteArray("caf\xC3\xA9") << u"café"_s;
    // The tests run in a UTF-8 locale: bytes that are not UTF-8 are Windows-1252.
    QTest::newRow("Windows-1252 fallback") << QByteArray("caf\xE9 \x80") << u"café €"_s;
}

void TestTextCodec::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeBomOrLocaleText(bytes), text);
}

int main(int argc, char **argv) {
    setlocale(LC_ALL, "C.UTF-8");
    TestTextCodec test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_textcodec.moc"
