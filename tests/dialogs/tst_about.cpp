// The About window: the falling characters' rules as tables, the "Info"
// menu's 100 ms rule, and the window as a user handles it (links, licence,
// the hidden picture, dragging, Esc).

#include "app/identity.h"
#include "dialogs/dropdowngate.h"
#include "dialogs/rain.h"
#include "dialogs/taboutbox.h"
#include "testfiles.h"
#include "topenedurls.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>

using namespace Qt::Literals::StringLiterals;

namespace {

// Random numbers from a list, then the low end of the range.
TRain::TRandom scripted(std::deque<int> values) {
    // The lambda holds the list itself and is mutable because each call takes one number off the
    // front.
    return [values = std::move(values)](int lo, int hi) mutable {
        // An empty list is no error: scripted({}) gives the low end from the first call on, and a
        // longer list does so once it is used up.
        if (values.empty())
            return lo;
        const int v = values.front();
        values.pop_front();
        // A listed number outside the asked range is pulled to its nearer end, so the rain gets no
        // value the range forbids.
        return qBound(lo, v, hi);
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() first. A slot
// ending in _data is not a test itself: it fills the table for the slot of the same name, which
// then runs once per row.
class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void colours_data();
    void colours();
    void resetGivesTwoDropsPerColumn();
    void dropsAreCappedAt5000();
    void stepDrawsHeadAndTrail();
    void trailOf40CellsIsCleared();
    void dropWrapsToRowZero();
    void dropDownGate_data();
    void dropDownGate();
    void infoClickWhileMenuOpenOnlyClosesIt();
    void window();
    void linksOpenOverHttps_data();
    void linksOpenOverHttps();
    void license();
    void hiddenPictureSlidesIn();
    void dragByTheLogo();
};

// Runs before any window is made, because the texts expected further down ("About Glintpage",
// "Glintpage 2.4", "maker.example.net") are built from these three values.
void TestAbout::initTestCase() {
    AppProductName = u"Glintpage"_s;
    AppVersion = u"2.4"_s;
    qputenv("GLINTPAGE_MAKER_SITE", "https://maker.example.net");
}

// Brightness 99 gives the full colour and lower values a share of it, cut off and not rounded: for
// 50, 148 * 50 / 99 = 74, 252 * 50 / 99 = 127 and 98 * 50 / 99 = 49. The trail is a third of the
// head, cut off again: 24, 42, 16.
void TestAbout::colours_data() {
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QColor>("head");
    QTest::addColumn<QColor>("trail");
    QTest::newRow("0 is black") << 0 << QColor(0, 0, 0) << QColor(0, 0, 0);
    QTest::newRow("99") << 99 << QColor(148, 252, 98) << QColor(49, 84, 32);
    QTest::newRow("50, integer divisions") << 50 << QColor(74, 127, 49) << QColor(24, 42, 16);
}

void TestAbout::colours() {
    QFETCH(int, brightness);
    QFETCH(QColor, head);
    QFETCH(QColor, trail);
    QCOMPARE(TRain::HeadColour(brightness), head);
    QCOMPARE(TRain::TrailColour(brightness), trail);
}

void TestAbout::resetGivesTwoDropsPerColumn() {
    TRain rain(scripted({}));
    // Cells are 8 wide and 12 high, and a part cell at the edge does not count: 452 / 8 gives 56
    // columns and 403 / 12 gives 33 rows.
    rain.reset(452, 403);
    QCOMPARE(rain.matrixWidth(), 56);
    QCOMPARE(rain.matrixHeight(), 33);
    QCOMPARE(rain.dropCount(), 112);
    // The drops go through the columns once and then again, so drop 56 is back in column 0.
    for (int i = 0; i < rain.dropCount(); ++i)
        QCOMPARE(rain.drop(i).column, i % 56);
    // A null character marks an unlit cell; drawing is left to step().
    QCOMPARE(rain.cell(0, 0).character, QChar());
}

void TestAbout::dropsAreCappedAt5000() {
    TRain rain(scripted({}));
    // 3000 columns at two drops each would ask for 6000.
    rain.reset(8 * 3000, 120);
    QCOMPARE(rain.dropCount(), TRain::kMaxDrops);
}

void TestAbout::stepDrawsHeadAndTrail() {
    // One column, one drop at row 5 of speed 1 and brightness 99, drawing 'l'.
    TRain rain(scripted({5, 1, 99, 5, 1, 99}));
    // Each drop takes three numbers in the order row, speed, brightness, so the six in the list
    // serve both drops and later calls get the low end.
    rain.reset(8, 120);
    QCOMPARE(rain.dropCount(), 2);
    // Even a single column has two drops. Made equal, they draw the same cells and the second
    // cannot disturb what is checked.
    rain.drop(1) = rain.drop(0);
    rain.alphabet = u"l"_s;
    const QList<QPoint> changed = rain.step();
    // A step draws first and moves afterwards: the head is lit at row 5, row 4 above it takes the
    // trail colour, and only then does the drop go on to row 6.
    QVERIFY(changed.contains(QPoint(0, 5)) && changed.contains(QPoint(0, 4)));
    QCOMPARE(rain.cell(0, 5).character, u'l');
    QCOMPARE(rain.cell(0, 5).colour, TRain::HeadColour(99));
    QCOMPARE(rain.cell(0, 4).colour, TRain::TrailColour(99));
    QCOMPARE(rain.drop(0).row, 6);
    QCOMPARE(rain.tick(), 1);
}

void TestAbout::trailOf40CellsIsCleared() {
    // A tall window, one drop of speed 1: after 40 steps the cell 40 rows
    // above the head is erased each step, and the cells between stay lit.
    TRain rain(scripted({0, 1, 99, 0, 1, 99}));
    // 100 rows leave room for 45 steps from row 0 without a wrap.
    rain.reset(8, 12 * 100);
    rain.drop(1) = rain.drop(0);
    for (int i = 0; i < 45; ++i)
        rain.step();
    const int head = rain.drop(0).row - 1; // drawn at this row in the last step
    // The 45 steps drew rows 0 to 44. Row 44 - 40 = 4 must be erased, while row 5 is the oldest
    // one still lit.
    QCOMPARE(head, 44);
    QVERIFY(rain.cell(0, head - 40).character.isNull());
    QVERIFY(!rain.cell(0, head - 39).character.isNull());
    QVERIFY(!rain.cell(0, head - 1).character.isNull());
}

void TestAbout::dropWrapsToRowZero() {
    // 10 rows: a drop moving past row 11 starts again at 0 with new values.
    TRain rain(scripted({9, 1, 10, 9, 1, 10}));
    // This uses up all six listed numbers, so the new values at the wrap are low ends. The
    // brightness starts at 10 so that the 0 at the end can only come from a fresh draw.
    rain.reset(8, 120);
    QCOMPARE(rain.matrixHeight(), 10);
    rain.drop(1) = rain.drop(0);
    rain.step(); // row 10
    rain.step(); // row 11
    QCOMPARE(rain.drop(0).row, 11);
    rain.step(); // row 12 > 11: back to 0, speed and brightness drawn anew (low ends: 1 and 0)
    QCOMPARE(rain.drop(0).row, 0);
    QCOMPARE(rain.drop(0).brightness, 0);
}

// A value must have exactly the type of its column, hence qint64(99) and not a bare 99.
void TestAbout::dropDownGate_data() {
    QTest::addColumn<int>("sameButton");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("opens");
    QTest::newRow("same pair at once") << 1 << qint64(0) << false;
    QTest::newRow("same pair at 99 ms") << 1 << qint64(99) << false;
    QTest::newRow("same pair at 100 ms") << 1 << qint64(100) << true;
    QTest::newRow("another button at once") << 0 << qint64(0) << true;
}

void TestAbout::dropDownGate() {
    QFETCH(int, sameButton);
    QFETCH(qint64, after);
    QFETCH(bool, opens);
    // The ints only lend their addresses, which tell one button or menu from another; their values
    // play no part.
    int button = 0;
    int other = 0;
    int menu = 0;
    TDropDownGate gate;
    QVERIFY(gate.mayOpen(&button, &menu, 1000));
    // The clock is passed in as a number, so nothing has to wait: after closing at 1000 the same
    // pair is refused at 1099 and let through at 1100.
    gate.closed(&button, &menu, 1000);
    QCOMPARE(gate.mayOpen(sameButton ? &button : &other, &menu, 1000 + after), opens);
    // A refusal forgets the pair: the next click opens.
    if (!opens)
        QVERIFY(gate.mayOpen(&button, &menu, 1000 + after));
}

void TestAbout::infoClickWhileMenuOpenOnlyClosesIt() {
    QPointer<TAboutBox> box = new TAboutBox(QString());
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
    QTRY_VERIFY(box->PopupMenu1->isVisible());
    // The menu drops down from the lower left corner of the button.
    QCOMPARE(box->PopupMenu1->pos(), box->BitBtn2->mapToGlobal(box->BitBtn2->rect().bottomLeft()));
    // The press that closes the menu is the click on the button.
    box->PopupMenu1->hide();
    // This click follows hide() at once, well within the 100 ms, and is therefore refused.
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
    // Gives a menu that did open the time to show before its absence is checked.
    QTest::qWait(50);
    QVERIFY(!box->PopupMenu1->isVisible());
    // This one opens the menu even if the 100 ms since hide() are not over, because the refusal
    // made the gate forget the pair.
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
    QTRY_VERIFY(box->PopupMenu1->isVisible());
    box->PopupMenu1->hide();
    delete box;
}

void TestAbout::window() {
    QPointer<TAboutBox> box = new TAboutBox(QString());
    box->show();
    // The Esc key below goes to the focus widget, and the application has one only while a window
    // of its own is active.
    QVERIFY(QTest::qWaitForWindowActive(box));
    QCOMPARE(box->windowTitle(), u"About Glintpage"_s);
    QCOMPARE(box->size(), QSize(446, 374));
    const QRect screen = box->screen()->availableGeometry();
    // Centred in the area left free by panels and docks: with 1920 x 1040 at the origin the window
    // would stand at (737, 333).
    QCOMPARE(box->pos(),
             QPoint(screen.x() + (screen.width() - 446) / 2, screen.y() + (screen.height() - 374) / 2));
    QCOMPARE(box->Panel1->geometry(), QRect(48, 42, 350, 291));
    QCOMPARE(box->Label2->text(), u"Glintpage 2.4"_s);
    QCOMPARE(box->Label5->text(), u"maker.example.net"_s);
    QCOMPARE(box->PanelEgg->geometry(), QRect(61, 77, 324, 220));
    QVERIFY(box->tmTimer->isActive());
    QCOMPARE(box->tmTimer->interval(), 50);
    // The rain paints: after a few steps the window shows lit cells around the panel.
    QTest::qWait(400);
    // At 50 ms a tick, the wait allows about eight steps. Panel1 begins at y 42, so the top 40
    // rows show the background alone; a green above 60 is out of reach for black but not for a
    // bright head (up to 252) or trail (up to 84).
    const QImage shot = box->grab().toImage();
    bool lit = false;
    for (int y = 0; y < 40 && !lit; ++y)
        for (int x = 0; x < shot.width() && !lit; ++x)
            lit = qGreen(shot.pixel(x, y)) > 60;
    QVERIFY(lit);
    box->BitBtn1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The closed window deletes itself, which turns the QPointer null. The deletion may come after
    // the key event has returned, so it is waited for.
    QTRY_VERIFY(box.isNull());
}

void TestAbout::linksOpenOverHttps_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("url");
    QTest::newRow("home") << u"Label5"_s << u"https://maker.example.net/"_s;
    QTest::newRow("credits") << u"Credits1"_s
                             << u"https://maker.example.net/blog/credits-and-acknowledgements/"_s;
    QTest::newRow("uninstall") << u"Howtouninstall1"_s
                               << u"https://maker.example.net/blog/how-to-uninstall-quillan-software/"_s;
}

void TestAbout::linksOpenOverHttps() {
    QFETCH(QString, item);
    QFETCH(QString, url);
    // Created before the click so that it is in place when the window opens the address.
    TOpenedUrls opened;
    TAboutBox box{QString()};
    box.show();
    // The label is clicked as a user would; the other two are menu entries and can be triggered
    // without opening the menu.
    if (item == u"Label5"_s)
        QTest::mouseClick(box.Label5, Qt::LeftButton);
    else
        (item == u"Credits1"_s ? box.Credits1 : box.Howtouninstall1)->trigger();
    // Comparing the whole list also rules out a second address. The home link needs its final
    // slash, as QUrl tells an empty path from "/".
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(url)});
}

void TestAbout::license() {
    // Stands for the folder of the executable, which the window is given in its constructor; it
    // starts out empty and is removed at the end.
    QTemporaryDir exe;
    {
        // The blocks end the life of each recorder and window, so the next stage starts with an
        // empty list.
        TOpenedUrls opened;
        TAboutBox box{exe.path()};
        TBoxAnswer ok;
        box.LicensePrivacyPolicy1->trigger();
        QCOMPARE(ok.texts, QStringList{u"License|File not found!"_s});
        QVERIFY(opened.urls.isEmpty());
    }
    // Installed: the licence lies in share/doc/glintpage, two levels up.
    QDir root(exe.path());
    QVERIFY(root.mkpath(u"lib/glintpage"_s) && root.mkpath(u"share/doc/glintpage"_s));
    QVERIFY(writeAll(root.filePath(u"share/doc/glintpage/license.txt"_s), "terms"));
    {
        TOpenedUrls opened;
        TAboutBox box{root.filePath(u"lib/glintpage"_s)};
        box.LicensePrivacyPolicy1->trigger();
        QCOMPARE(opened.urls.size(), 1);
        // The path may be spelled with ".." on the way from lib/glintpage up to share, so both
        // sides are resolved before they are compared.
        QCOMPARE(QFileInfo(opened.urls.first().toLocalFile()).canonicalFilePath(),
                 QFileInfo(root.filePath(u"share/doc/glintpage/license.txt"_s)).canonicalFilePath());
    }
    // Beside the executable it comes first.
    QVERIFY(writeAll(root.filePath(u"lib/glintpage/license.txt"_s), "terms"));
    TOpenedUrls opened;
    TAboutBox box{root.filePath(u"lib/glintpage"_s)};
    box.LicensePrivacyPolicy1->trigger();
    // Both licence files exist by now, so the exact address shows which one was preferred.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(root.filePath(u"lib/glintpage/license.txt"_s))});
}

void TestAbout::hiddenPictureSlidesIn() {
    TAboutBox box{QString()};
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseDClick(box.VirtualImage1, Qt::LeftButton);
    QVERIFY(box.PanelEgg->isVisible());
    QVERIFY(box.TimerEgg->isActive());
    QCOMPARE(box.TimerEgg->interval(), 5);
    // Double-clicks while it slides change nothing.
    QTest::mouseDClick(box.ImageEgg, Qt::LeftButton);
    QVERIFY(box.PanelEgg->isVisible());
    // Panel1 has to travel from x 48 to beyond the width of 446. Even at one pixel per 5 ms tick
    // that takes about 2 seconds, well within the limit.
    QTRY_VERIFY_WITH_TIMEOUT(!box.TimerEgg->isActive(), 10000);
    QVERIFY(box.Panel1->x() > box.width());
    QTest::mouseDClick(box.ImageEgg, Qt::LeftButton);
    // With the timer stopped, the same double-click that was ignored before now hides the picture
    // and puts Panel1 back in its place.
    QVERIFY(!box.PanelEgg->isVisible());
    QCOMPARE(box.Panel1->pos(), QPoint(48, 42));
}

void TestAbout::dragByTheLogo() {
    TAboutBox box{QString()};
    box.move(100, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Read after the window is shown, since the platform may place it elsewhere than at (100,
    // 100).
    const QPoint start = box.pos();
    QTest::mousePress(box.Image2, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseMove(box.Image2, QPoint(40, 30));
    // Only the left button drags.
    QCOMPARE(box.pos(), start);
    QTest::mouseRelease(box.Image2, Qt::RightButton, {}, QPoint(40, 30));
    // Moves are sent as events so that they carry the pressed button.
    QTest::mousePress(box.Image2, Qt::LeftButton, {}, QPoint(10, 10));
    // The button argument is NoButton because a move is not caused by one; the held button goes in
    // the buttons argument after it.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), box.Image2->mapToGlobal(QPointF(40, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.Image2, &move);
    // The window follows the pointer by the distance from the press: (40, 30) - (10, 10) = (30,
    // 20).
    QCOMPARE(box.pos(), start + QPoint(30, 20));
    QTest::mouseRelease(box.Image2, Qt::LeftButton, {}, QPoint(40, 30));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
