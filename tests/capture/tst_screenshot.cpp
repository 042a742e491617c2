/*
 * Tests the two steps between a DevTools answer and a PNG on disk. DevToolsMsgValue takes the
 * Base64 text out of a successful answer or words an error line from a failed one; SaveScreenshot
 * decodes such text and writes it under a free name. SaveScreenshot reports through its return
 * value, where an empty string means success. The picture for the saving tests is made in memory,
 * so no browser is involved.
 */
#include "capture/screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The unusual size of 4 by 3 and the single colour make the picture easy to recognise once it has
// been saved and read back.
QString pngBase64() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

} // namespace

class TestScreenshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void msgValue_data();
    void msgValue();
    void savesUniquePngFiles();
    void failures_data();
    void failures();
};

void TestScreenshot::msgValue_data() {
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariantMap>("result");
    QTest::addColumn<QString>("value");
    QTest::newRow("data") << true << QVariantMap{{u"data"_s, u"QUJD"_s}} << u"QUJD"_s;
    QTest::newRow("success without data") << true << QVariantMap{{u"other"_s, 1}} << QString();
    // A number isn't turned into text: the result is empty, not 5.
    QTest::newRow("data not a string") << true << QVariantMap{{u"data"_s, 5}} << QString();
    // The message is put in single quotes, so the apostrophe inside it is doubled.
    QTest::newRow("error with code and message")
        << false << QVariantMap{{u"code"_s, -32000}, {u"message"_s, u"Can't capture"_s}}
        << u"DevTools Error (-32000) : 'Can''t capture'"_s;
    // A code that can't be read as a number becomes 0, and the message is still reported.
    QTest::newRow("error code not an integer")
        << false << QVariantMap{{u"code"_s, u"x"_s}, {u"message"_s, u"m"_s}} << u"DevTools Error (0) : 'm'"_s;
    // The code alone isn't enough for an error line; the result is empty.
    QTest::newRow("error without message") << false << QVariantMap{{u"code"_s, 7}} << QString();
}

void TestScreenshot::msgValue() {
    QFETCH(bool, success);
    QFETCH(QVariantMap, result);
    QFETCH(QString, value);
    QCOMPARE(DevToolsMsgValue(success, result), value);
}

void TestScreenshot::savesUniquePngFiles() {
    QTemporaryDir dir;
    QCOMPARE(SaveScreenshot(pngBase64(), dir.path(), u"Title"_s), QString());
    QCOMPARE(SaveScreenshot(pngBase64(), dir.path(), u"Title"_s), QString());
    // The blank in "Title (2).png" sorts before the dot in "Title.png", so the second file comes
    // first.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{u"Title (2).png"_s, u"Title.png"_s}));
    const QImage image(dir.filePath(u"Title (2).png"_s));
    QCOMPARE(image.size(), QSize(4, 3));
    // PNG is lossless, so the colour must match exactly.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::green));
}

void TestScreenshot::failures_data() {
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("failure");
    QTest::newRow("not base64") << u"***not base64***"_s << QString()
                                << u"Failed: There was an error decoding the data"_s;
    QTest::newRow("decodes to nothing")
        << QString() << QString() << u"Failed: There was an error decoding the data"_s;
    // The picture itself is valid here; saving fails because the folder isn't created on demand.
    QTest::newRow("folder missing") << pngBase64() << u"missing/deeper"_s
                                    << u"Failed: There was an error saving the file"_s;
}

void TestScreenshot::failures() {
    QFETCH(QString, base64);
    QFETCH(QString, folder);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QCOMPARE(SaveScreenshot(base64, dir.filePath(folder), u"Title"_s), failure);
    // A failed call must not leave a partial or empty file behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QTEST_APPLESS_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
