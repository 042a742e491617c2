// The window's runs on the system's Chromium, as a user meets them on a real
// X display: the engine chosen in Settings, its page shown in the browser
// area while the run goes, its files as today's Chromium draws them, the
// window's logins carried over, and a close in the middle of a run.

#include "enginetestmain.h"
#include "tenginewindow.h"
#include "testfiles.h"
#include "tloopbackserver.h"
#include "txvfb.h"

#include "app/inistore.h"
#include "chromium/tscreencastview.h"
#include "engines/enginechoice.h"
#include "engines/tenginefactory.h"
#include "ui/tstatuspanel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a person sees of the browser area on the display.
QImage browserAreaOnScreen(const TEngineWindow &w) {
    QWidget *area = w.form->CEFWindowParent1;
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    return area->screen()->grabWindow(0, at.x(), at.y(), area->width(), area->height()).toImage();
}

// The system's Chromium under this process (the one spoken to over a pipe),
// and every process below it.
QStringList chromiumProcesses() {
    QStringList found;
    QStringList generation{QString::number(QCoreApplication::applicationPid())};
    while (!generation.isEmpty()) {
        QStringList next;
        for (const QString &pid : std::as_const(generation)) {
            for (const QString &child : childrenOf(pid.toLongLong())) {
                next.append(child);
                if (found.contains(pid) ||
                    readAll(u"/proc/%1/cmdline"_s.arg(child)).contains("--remote-debugging-pipe"))
                    found.append(child);
            }
        }
        generation = next;
    }
    return found;
}

// Whether a process still runs (a zombie waiting for its parent does not).
bool running(const QString &pid) {
    const QList<QByteArray> stat = readAll(u"/proc/%1/stat"_s.arg(pid)).split(' ');
    return stat.size() > 2 && stat.at(2) != "Z";
}

// The first picture the run wrote.
QImage firstPicture(const TEngineWindow &w) {
    const QStringList pictures =
        QDir(w.dir.filePath(u"out"_s)).entryList({u"*.png"_s}, QDir::Files, QDir::Name);
    return pictures.isEmpty() ? QImage() : QImage(w.out(pictures.first()));
}

} // namespace

class TestCaptureEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void menuNamesTheEnginesAndKeepsTheChoice_data();
    void menuNamesTheEnginesAndKeepsTheChoice();
    void runShowsAndSavesWhatItsEngineDraws_data();
    void runShowsAndSavesWhatItsEngineDraws();
    void loginsMadeInTheWindowReachTheRun();
    void closeDuringARunLeavesNoChromium();

private:
    TLoopbackServer FServer;
};

void TestCaptureEngine::initTestCase() {
    QVERIFY(FServer.listen());
    QVERIFY2(QFileInfo(u"/usr/bin/chromium"_s).isExecutable() ||
                 qEnvironmentVariableIsSet("GLINTPAGE_CHROMIUM"),
             "the tests need the system's Chromium (scripts/install-deps.sh installs it)");
    // The page of features newer than Chromium 102, and a frame at its end
    // that keeps the page loading until the test lets it come.
    QByteArray page = readAll(QStringLiteral(GLINTPAGE_TEST_DATA "/modern-css.html"));
    QVERIFY(!page.isEmpty());
    page.replace("</body>", "<iframe src='/held' width='10' height='10'></iframe></body>");
    FServer.setPage("/modern", page);
    FServer.setPage("/held", "<html><body>" + QByteArray(4096, 'x') + "</body></html>");
}

void TestCaptureEngine::menuNamesTheEnginesAndKeepsTheChoice_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("chromium");
    QTest::addColumn<bool>("systemChecked");
    QTest::newRow("nothing stored, Chromium installed") << QByteArray() << QString() << true;
    QTest::newRow("the built-in browser stored")
        << QByteArray("[Settings]\nCaptureEngine=BuiltIn\n") << QString() << false;
    QTest::newRow("no Chromium installed") << QByteArray() << u"/nonexistent/chromium"_s << false;
}

// Settings > Capture engine names both engines with their versions, greys
// the system's out where there is none, and stores a choice a user makes.
void TestCaptureEngine::menuNamesTheEnginesAndKeepsTheChoice() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, chromium);
    QFETCH(bool, systemChecked);
    const QByteArray saved = qgetenv("GLINTPAGE_CHROMIUM");
    if (!chromium.isEmpty())
        qputenv("GLINTPAGE_CHROMIUM", chromium.toLocal8Bit());
    TEngineWindow w(settings, true);
    qputenv("GLINTPAGE_CHROMIUM", saved);
    if (saved.isEmpty())
        qunsetenv("GLINTPAGE_CHROMIUM");
    QAction *system = w.form->CaptureSystem1;
    QAction *builtIn = w.form->CaptureBuiltIn1;
    QCOMPARE(system->isChecked(), systemChecked);
    QCOMPARE(builtIn->isChecked(), !systemChecked);
    QCOMPARE(system->isEnabled(), chromium.isEmpty());
    // Opened as a user opens it: its versions are there.
    QMenuBar *bar = w.form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.form->Advanced1->menuAction()).center());
    QTRY_VERIFY(w.form->Advanced1->isVisible());
    w.form->Advanced1->hide();
    QCOMPARE(builtIn->text(), BuiltInBrowserCaption());
    if (!chromium.isEmpty()) {
        QVERIFY2(system->toolTip().contains(u"No system Chromium was found"_s),
                 qPrintable(system->toolTip()));
        return;
    }
    QProcess version;
    version.start(u"chromium"_s, {u"--version"_s});
    QVERIFY(version.waitForFinished(30000));
    const QString major =
        QString::fromUtf8(version.readAllStandardOutput()).section(u' ', 1, 1).section(u'.', 0, 0);
    QCOMPARE(system->text(), u"Chromium %1 (system)"_s.arg(major));
    // The other one chosen, through its menu item, is what the file keeps.
    (systemChecked ? builtIn : system)->trigger();
    w.form.reset();
    TMemIniFile ini(w.dir.filePath(u"settings.ini"_s));
    ini.load();
    QCOMPARE(ini.readString(u"Settings"_s, u"CaptureEngine"_s, QString()),
             systemChecked ? u"BuiltIn"_s : u"System"_s);
}

void TestCaptureEngine::runShowsAndSavesWhatItsEngineDraws_data() {
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("visibleArea");
    QTest::addColumn<QStringList>("lacking");
    QTest::newRow("system, visible area") << true << true << QStringList();
    QTest::newRow("system, page images") << true << false << QStringList();
    // Chromium 102 has none of them.
    QTest::newRow("built-in, visible area") << false << true << modernCssFeatures();
    QTest::newRow("built-in, page images") << false << false << modernCssFeatures();
}

// Start with PNG: while the page loads, the browser area shows the run's
// page as its engine draws it, laid out at the area's size also after the
// window is resized; the files hold the same, the visible area at the area's
// size. Afterwards the window's browser shows again.
void TestCaptureEngine::runShowsAndSavesWhatItsEngineDraws() {
    QFETCH(bool, system);
    QFETCH(bool, visibleArea);
    QFETCH(QStringList, lacking);
    FServer.hold("/held");
    TEngineWindow w(system ? QByteArray() : QByteArray("[Settings]\nCaptureEngine=BuiltIn\n"), true);
    w.form->setGeometry(0, 0, 1100, 800);
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(FServer.url(u"/modern"_s));
    w.form->ComboBox1->setCurrentText(u"PNG"_s);
    if (visibleArea)
        w.form->VisibleAreaOnly1->trigger();
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    // Every box drawn, red or green: the page is shown while its frame is held.
    QTRY_VERIFY_WITH_TIMEOUT(modernCssUndrawn(browserAreaOnScreen(w)).isEmpty(), 60000);
    QCOMPARE(modernCssLacking(browserAreaOnScreen(w)), lacking);
    // The status bar tells how far the load has come, as with either engine.
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(u"^ Loading\\.\\.\\. [1-9][0-9]?%$"_s)
                                 .match(w.form->StatusPanel0->text())
                                 .hasMatch(),
                             30000);
    if (system) {
        // A resized window lays the page out anew at the area's size.
        w.form->resize(1200, 860);
        const auto *view = w.form->CEFWindowParent1->findChild<TScreencastView *>();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->frame().size(), w.form->CEFWindowParent1->size(), 30000);
        QCOMPARE(modernCssLacking(browserAreaOnScreen(w)), lacking);
    }
    FServer.release();
    QVERIFY(ended.wait(120000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    const QImage picture = firstPicture(w);
    QVERIFY(!picture.isNull());
    // Letter with its margin of 0.4 in; a CSS pixel is 1/96 in.
    const double dots = picture.width() / 8.5;
    const double scale = visibleArea ? 1 : dots / 96;
    const QPointF origin = visibleArea ? QPointF() : QPointF(0.4 * dots, 0.4 * dots);
    if (visibleArea)
        QCOMPARE(picture.size(), w.form->CEFWindowParent1->size());
    QCOMPARE(modernCssUndrawn(picture, scale, origin), QStringList());
    QCOMPARE(modernCssLacking(picture, scale, origin), lacking);
    // The window's own browser again, the run's view gone.
    QTRY_VERIFY(!w.form->CEFWindowParent1->findChild<TScreencastView *>());
    const QWidget *runView = w.form->CEFWindowParent1->findChild<QWidget *>(u"RunView"_s);
    QVERIFY(runView && !runView->isVisible());
}

// A cookie a page set in the window's browser goes with the run's request.
void TestCaptureEngine::loginsMadeInTheWindowReachTheRun() {
    FServer.setPage("/login", "<html><body><script>document.cookie = 'login=yes; path=/';</script>"
                              "Logged in</body></html>");
    FServer.setPage("/account", "<html><head><title>Account</title></head><body>Account</body></html>");
    TEngineWindow w({}, true);
    QSignalSpy loads(&w.engine, &TBrowserEngine::LoadingStateChange);
    QLineEdit *address = w.form->URLCbx->lineEdit();
    address->selectAll();
    QTest::keyClicks(address, FServer.url(u"/login"_s));
    QTest::keyClick(address, Qt::Key_Return);
    QVERIFY(waitUntil(loads, [&] { return !loads.isEmpty() && !loads.last().at(0).toBool(); }));
    QTRY_VERIFY(!w.engine.Logins().isEmpty());
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(FServer.url(u"/account"_s));
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(ended.wait(120000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    QCOMPARE(FServer.lastCookie("/account"), QByteArray("login=yes"));
    QVERIFY(QFileInfo::exists(w.out(u"Account.pdf"_s)));
}

// File > Exit while the run's Chromium loads a page: the window closes
// through its handshake and no Chromium process is left.
void TestCaptureEngine::closeDuringARunLeavesNoChromium() {
    FServer.hold("/held");
    TEngineWindow w({}, true);
    w.form->setGeometry(0, 0, 1100, 800);
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(FServer.url(u"/modern"_s));
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(modernCssLacking(browserAreaOnScreen(w)).isEmpty(), 60000);
    const QStringList chromium = chromiumProcesses();
    QVERIFY(!chromium.isEmpty());
    QSignalSpy closed(w.form.get(), &TAppForm::FormClosed);
    w.form->Exit1->trigger();
    QVERIFY(closed.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(chromium.begin(), chromium.end(), running), 30000);
    FServer.release();
}

// The window is shown on a display of the test's own, as a person sees it.
int main(int argc, char **argv) {
    TXvfb display;
    if (!display.start()) {
        qCritical("no virtual X display could be started (xvfb)");
        return 1;
    }
    return RunEngineTest<TestCaptureEngine>(argc, argv);
}
#include "tst_captureengine.moc"
