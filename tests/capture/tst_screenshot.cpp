#include "capture/screenshot.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestScreenshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void msgValue_data();
    void msgValue();
};

void TestScreenshot::msgValue_data() {
    QTest::addColumn<bool>("success");
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("value");
    QTest::newRow("data") << true << "ABC"_ba << QString() << u"QUJD"_s;
    QTest::newRow("success without data") << true << QByteArray() << QString() << QString();
    QTest::newRow("error with a message")
        << false << QByteArray() << u"Can't capture"_s << u"DevTools Error (-32000) : 'Can''t capture'"_s;
    QTest::newRow("error without message") << false << QByteArray() << QString() << QString();
}

void TestScreenshot::msgValue() {
    QFETCH(bool, success);
    QFETCH(QByteArray, png);
    QFETCH(QString, error);
    QFETCH(QString, value);
    QCOMPARE(DevToolsMsgValue(success, png, error), value);
}

QTEST_APPLESS_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
