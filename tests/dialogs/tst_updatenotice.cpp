// The update notice: its rules as tables, the check against an HTTPS server
// on loopback with the per-user store read back, and the notice window
// opened, clicked and closed by its own countdown.

#include "app/identity.h"
#include "app/inistore.h"
#include "dialogs/tnewver.h"
#include "dialogs/updatenotice.h"
#include "testfiles.h"
#include "topenedurls.h"
#include "ttlsserver.h"
#include "ui/tupdatewatch.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests when an update check runs, when its answer leads to a notice and where a click on that
// notice goes. The table tests pass this fixed day straight to the rule functions, so their
// results do not depend on the clock. The later tests build a watch or a notice window and wait on
// the event loop, and stores they write carry the current date because the watch goes by the real
// day. initTestCase() has to come first, since it starts the server and points the program at it.
const QString kToday = u"13/12/2026"_s;

} // namespace

class TestUpdateNotice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void plan_data();
    void plan();
    void wanted_data();
    void wanted();
    void noticeTarget_data();
    void noticeTarget();
    void checkFindsANewerVersion();
    void storedValuesStopTheCheck_data();
    void storedValuesStopTheCheck();
    void itemSwitchesNoticesForTheNextStart();
    void noticeClosesByItsCountdown();
    void clickOpensTheDownloadPage();

private:
    // One server serves the whole run, so its answer and its list of requests carry over from test
    // to test. A test that counts requests clears the list first.
    TTlsServer FServer;
};

void TestUpdateNotice::initTestCase() {
    AppProductName = u"Glintpage"_s;
    AppVersion = u"2.4"_s;
    QVERIFY(FServer.listen());
    // Set only after listen(), because the address is taken from the running server.
    qputenv("GLINTPAGE_MAKER_SITE", FServer.site().toUtf8());
    qputenv("GLINTPAGE_TEST_CA_FILE", TTlsServer::caFile().toUtf8());
}

void TestUpdateNotice::plan_data() {
    QTest::addColumn<int>("showUpdate");
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<int>("lastCount");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("count");
    QTest::newRow("first ever") << 1 << QString() << 0 << true << 1;
    QTest::newRow("second today") << 1 << kToday << 1 << true << 2;
    QTest::newRow("fifth today") << 1 << kToday << 4 << true << 5;
    // Five checks a day are allowed: with 5 already stored for today the sixth is refused, and the
    // count stays at 5 rather than growing to 6.
    QTest::newRow("sixth today") << 1 << kToday << 5 << false << 5;
    // The stored 5 belongs to the day before, so it is dropped and this check counts as 1.
    QTest::newRow("new day resets") << 1 << u"12/12/2026"_s << 5 << true << 1;
    QTest::newRow("switched off") << 0 << QString() << 0 << false << 0;
}

void TestUpdateNotice::plan() {
    QFETCH(int, showUpdate);
    QFETCH(QString, lastDate);
    QFETCH(int, lastCount);
    QFETCH(bool, check);
    QFETCH(int, count);
    const TUpdateCheckPlan p = PlanUpdateCheck({showUpdate, lastDate, lastCount}, kToday);
    QCOMPARE(p.check, check);
    QCOMPARE(p.record.lastUpdateCheckCount, count);
    // The date is compared only when a check is planned; a refused plan is held to its count
    // alone.
    if (check)
        QCOMPARE(p.record.lastUpdateCheck, kToday);
}

void TestUpdateNotice::wanted_data() {
    QTest::addColumn<QString>("storedDate");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("wanted");
    QTest::newRow("newer, first today") << QString() << 1 << u"2.5"_s << true;
    QTest::newRow("same version") << QString() << 1 << u"2.4"_s << false;
    // Any version other than the running one is offered, so 2.3 is wanted while 2.4 runs.
    QTest::newRow("older version counts too") << QString() << 1 << u"2.3"_s << true;
    QTest::newRow("not a whole number") << QString() << 1 << u"2.5 beta"_s << false;
    QTest::newRow("third start today") << kToday << 3 << u"2.5"_s << true;
    // Notices stop earlier than checks: starts four and five of a day still ask the server but
    // show nothing.
    QTest::newRow("fourth start today") << kToday << 4 << u"2.5"_s << false;
    QTest::newRow("first of a new day") << u"12/12/2026"_s << 1 << u"2.5"_s << true;
    QTest::newRow("dots only") << QString() << 1 << u"..."_s << false;
}

void TestUpdateNotice::wanted() {
    QFETCH(QString, storedDate);
    QFETCH(int, count);
    QFETCH(QString, offered);
    QFETCH(bool, wanted);
    // The record holds the count before this start and the last argument the count including it:
    // for the third start that is 2 stored and 3 passed.
    QCOMPARE(UpdateNoticeWanted(offered, u"2.4"_s, {1, storedDate, count - 1}, kToday, count), wanted);
}

void TestUpdateNotice::noticeTarget_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("target");
    QTest::newRow("https page") << u"https://dl.example.net/g-2.5"_s << u"https://dl.example.net/g-2.5"_s;
    // "home" in the target column stands for the server's own address with a slash, which
    // noticeTarget() fills in. Every page that is not https ends up there.
    QTest::newRow("plain http goes home") << u"http://dl.example.net/g-2.5"_s << u"home"_s;
    QTest::newRow("empty goes home") << QString() << u"home"_s;
    QTest::newRow("script goes home") << u"javascript:alert(1)"_s << u"home"_s;
    QTest::newRow("file goes home") << u"file:///etc/passwd"_s << u"home"_s;
}

void TestUpdateNotice::noticeTarget() {
    QFETCH(QString, page);
    QFETCH(QString, target);
    QCOMPARE(NoticeTarget(page), target == u"home"_s ? FServer.site() + u'/' : target);
}

void TestUpdateNotice::checkFindsANewerVersion() {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"updates.ini"_s);
    FServer.answer = R"({"version": "2.5", "downloadPage": "https://dl.example.net/g-2.5"})";
    FServer.requests.clear();
    QAction item;
    TUpdateWatch watch(&item, store, 20, 1000);
    // The store does not exist yet, and that counts as notices switched on. The item stays
    // disabled until the check has settled.
    QVERIFY(item.isChecked() && !item.isEnabled());
    QSignalSpy settled(&watch, &TUpdateWatch::Settled);
    QVERIFY(settled.wait(15000));
    QCOMPARE(FServer.requests.size(), 1);
    QCOMPARE(FServer.requests[0].method, QByteArray("GET"));
    QCOMPARE(FServer.requests[0].path, QByteArray("/update/glintpage.json"));
    QVERIFY(item.isEnabled() && item.isChecked());
    QVERIFY(watch.notice());
    QTRY_VERIFY(watch.notice()->isVisible());
    QCOMPARE(watch.notice()->Label2->text(), u"Click to download Glintpage 2.5"_s);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::right() is the last column inside the screen. On a screen 1920 wide starting at 0 it
    // is 1919, so the window starts at 1595, ends at 1914 and leaves five columns free, just as
    // five rows stay free above it.
    QTRY_COMPARE(watch.notice()->geometry(), QRect(screen.right() - 4 - 320, screen.top() + 5, 320, 68));
    delete watch.notice();

    // Read with the plain ini class instead of ReadUpdateRecord(), so that the section, the key
    // names and the date text in the file are checked too.
    TMemIniFile read(store);
    read.load();
    QCOMPARE(read.readString(u"Settings"_s, u"LastUpdateCheck"_s, QString()),
             ShortDateText(QDate::currentDate()));
    QCOMPARE(read.readInteger(u"Settings"_s, u"LastUpdateCheckCount"_s, 0), 1);
}

void TestUpdateNotice::storedValuesStopTheCheck_data() {
    QTest::addColumn<int>("showUpdate");
    QTest::addColumn<int>("countToday");
    QTest::newRow("notifications off") << 0 << 0;
    QTest::newRow("sixth start of the day") << 1 << 5;
}

void TestUpdateNotice::storedValuesStopTheCheck() {
    QFETCH(int, showUpdate);
    QFETCH(int, countToday);
    QTemporaryDir dir;
    const QString store = dir.filePath(u"updates.ini"_s);
    // Today's date matters for the second row: with an older one the stored 5 would be reset and
    // the check would go out.
    QVERIFY(WriteUpdateRecord(store, {showUpdate, ShortDateText(QDate::currentDate()), countToday}));
    FServer.requests.clear();
    QAction item;
    TUpdateWatch watch(&item, store, 20, 1000);
    QSignalSpy settled(&watch, &TUpdateWatch::Settled);
    QVERIFY(settled.wait(5000));
    QCOMPARE(FServer.requests.size(), 0);
    QVERIFY(!watch.notice());
    QVERIFY(item.isEnabled());
    QCOMPARE(item.isChecked(), showUpdate != 0);
    QCOMPARE(ReadUpdateRecord(store).lastUpdateCheckCount, countToday);
}

void TestUpdateNotice::itemSwitchesNoticesForTheNextStart() {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"updates.ini"_s);
    QAction item;
    // Five checks already stored for today keep this test off the network, while the item still
    // starts out checked.
    QVERIFY(WriteUpdateRecord(store, {1, ShortDateText(QDate::currentDate()), 5}));
    TUpdateWatch watch(&item, store, 20, 1000);
    // Disabled until the check is done.
    item.trigger();
    // QAction ignores trigger() while it is disabled, so the mark has not changed.
    QVERIFY(item.isChecked());
    QSignalSpy settled(&watch, &TUpdateWatch::Settled);
    QVERIFY(settled.wait(5000));
    item.trigger();
    QVERIFY(!item.isChecked());
    // The choice is in the store right after the click, without waiting for the watch to be
    // destroyed.
    QCOMPARE(ReadUpdateRecord(store).showUpdate, 0);
    item.trigger();
    QVERIFY(item.isChecked());
    QCOMPARE(ReadUpdateRecord(store).showUpdate, 1);
}

void TestUpdateNotice::noticeClosesByItsCountdown() {
    // Nothing here deletes the window. The QPointer turns null only when the object is destroyed,
    // so the last line proves more than a hidden window.
    QPointer<TNewVer> notice = new TNewVer(u"2.5"_s, QString(), 20);
    QCOMPARE(notice->countdown(), 11);
    QTRY_VERIFY(notice->isVisible());
    // The notice must not take the keyboard focus from the window the user is working in.
    QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 5000);
}

void TestUpdateNotice::clickOpensTheDownloadPage() {
    // Created before the click so that it is in place to collect the address the click opens.
    TOpenedUrls opened;
    QPointer<TNewVer> notice = new TNewVer(u"2.5"_s, u"http://dl.example.net/g"_s);
    QTRY_VERIFY(notice->isVisible());
    QTest::mouseClick(notice->Label2, Qt::LeftButton);
    // Not over plain http: the maker's home page instead.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(FServer.site() + u'/')});
    QTRY_VERIFY(notice.isNull());
}

QTEST_MAIN(TestUpdateNotice)
#include "tst_updatenotice.moc"
