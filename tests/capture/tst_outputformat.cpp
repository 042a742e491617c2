/*
 * Checks that an extension maps to its fixed format number, or to -1 when it matches none.
 */
#include "capture/outputformat.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestOutputFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void index_data();
    void index();
};

void TestOutputFormat::index_data() {
    QTest::addColumn<QString>("uzanti");
    QTest::addColumn<int>("expected");
    QTest::newRow(".pdf") << u".pdf"_s << 0;
    QTest::newRow(".jpeg") << u".jpeg"_s << 1;
    QTest::newRow(".png") << u".png"_s << 2;
    // The leading dot is optional and case is ignored, so "TIFF" and ".tiff" would be the same
    // name.
    QTest::newRow("TIFF") << u"TIFF"_s << 3;
    QTest::newRow("gif") << u"gif"_s << 4;
    QTest::newRow(".Bmp") << u".Bmp"_s << 5;
    QTest::newRow("html") << u"html"_s << 6;
    // Names must match in full; the common short spellings are not aliases.
    QTest::newRow(".jpg names nothing") << u".jpg"_s << -1;
    QTest::newRow(".tif names nothing") << u".tif"_s << -1;
    QTest::newRow(".htm names nothing") << u".htm"_s << -1;
    // Removing one dot leaves ".pdf", which still differs from "pdf".
    QTest::newRow("only one dot is removed") << u"..pdf"_s << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("a lone dot") << u"."_s << -1;
    QTest::newRow("blank around") << u" pdf"_s << -1;
}

void TestOutputFormat::index() {
    QFETCH(QString, uzanti);
    QFETCH(int, expected);
    QCOMPARE(OutputFormatIndex(uzanti), expected);
}

// No application object is created for these tests.
QTEST_APPLESS_MAIN(TestOutputFormat)
#include "tst_outputformat.moc"
