// The main window with a fake engine: the browser's creation, the close
// handshake and a batch run driven through the real widgets.

#include "dialogs/taboutbox.h"
#include "dialogs/tfeedbackform.h"
#include "dialogs/updatenotice.h"
#include "testfiles.h"
#include "tfakeengine.h"
#include "ui/tappform.h"
#include "ui/tpagesetupdialog.h"
#include "ui/tsettingsbinding.h"
#include "ui/tstatuspanel.h"
#include "waczreading.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a TAppForm on a fake engine inside a temporary folder, from the browser's creation through
// batch runs to the close. A test sets the engine's fields first, such as titles, refusals, page
// count or screenshot result, then works the widgets and compares the calls the engine recorded
// with the files in "out". Creation, runs and closing carry on in the event loop after the
// triggering call returns. Signal spies are therefore made before the click or close they watch,
// and later states are awaited with QTRY macros.
struct TWindow {
    QTemporaryDir dir;
    TFakeEngine engine;
    std::unique_ptr<TAppForm> form;

    explicit TWindow(int refuseCreate = 0) {
        TFolders folders;
        folders.exeFile = QStringLiteral(GLINTPAGE_EXE);
        folders.exeFolder = dir.path();
        folders.appDataRoot = dir.filePath(u"config"_s);
        folders.desktop = dir.filePath(u"Desktop"_s);
        engine.refuseCreateCount = refuseCreate;
        form = std::make_unique<TAppForm>(folders, &engine, 1);
    }
};

} // namespace

class TestAppFormRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void browserIsCreatedWhenShown();
    void creationIsRetriedEvery300ms();
    void closeGoesThroughTheHandshake();
    void closeDuringRasterisingStopsWithinOnePage();
    void closeBeforeAnyBrowserClosesAtOnce();
    void startButtonRunsTheList();
    void destinationFolderOpensAfterARun();
    void narrowWindowKeepsRoomForMessagesDuringARun();
    void narrowPanelKeepsTheWordsOfAMessage_data();
    void narrowPanelKeepsTheWordsOfAMessage();
    void refusedStartShowsErrorBox();
    void auxiliaryWindowsOpenFromTheHelpMenu();
    void visibleAreaScreenshots_data();
    void visibleAreaScreenshots();
    void pageSetupIsKeptAndAskedOfTheEngine();
    void waitForAndDarkModeReachThePage();
    void setupTheEngineRefusesStopsTheRun();
    void archiveBoxKeepsTheRunsPages();
    void archiveTheEngineCannotKeepStopsTheRun();

private:
    // Runs the window's one entry "a" into "out"; true once the run has ended.
    static bool runOne(TWindow &w);
};

// Constructing the form must not touch the engine; showing it makes the one attempt, before show()
// returns. The list already holds its single sample entry by then.
void TestAppFormRun::browserIsCreatedWhenShown() {
    TWindow w;
    QCOMPARE(w.engine.createCalls, 0);
    QCOMPARE(w.form->ListBox1->count(), 1);
    w.form->show();
    QCOMPARE(w.engine.createCalls, 1);
    QCOMPARE(w.form->StatusPanel2->text(), u"Initializing browser..."_s);
    QVERIFY(w.engine.Initialized());
    // Once the browser exists the text has said what it had to.
    QSignalSpy created(&w.engine, &TBrowserEngine::AfterCreated);
    QVERIFY(created.wait());
    QTRY_COMPARE(w.form->StatusPanel2->text(), QString());
    // The program's icon is on its windows and in the task switcher.
    QVERIFY(!w.form->windowIcon().isNull());
    QVERIFY(!QApplication::windowIcon().isNull());
}

void TestAppFormRun::creationIsRetriedEvery300ms() {
    // Three refusals and one success make four calls: one at show() and then one every 300 ms,
    // which is under a second in all and well inside the timeout.
    TWindow w(3);
    w.form->show();
    QCOMPARE(w.engine.createCalls, 1);
    QVERIFY(!w.engine.Initialized());
    QTRY_VERIFY_WITH_TIMEOUT(w.engine.Initialized(), 5000);
    QCOMPARE(w.engine.createCalls, 4);
    // Once the browser exists, the retries stop.
    QTest::qWait(700);
    QCOMPARE(w.engine.createCalls, 4);
}

void TestAppFormRun::auxiliaryWindowsOpenFromTheHelpMenu() {
    TWindow w;
    w.form->show();
    // Checked and disabled until the update check is done; the check fails
    // at once here (the maker's site is a closed loopback port).
    QVERIFY(w.form->UpdateNotifications1->isChecked());
    QVERIFY(!w.form->UpdateNotifications1->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.form->UpdateNotifications1->isEnabled(), 10000);
    QVERIFY(w.form->UpdateNotifications1->isChecked());
    // The store is written even though the check failed.
    QVERIFY(QFileInfo::exists(UpdateStorePath()));
    w.form->About1->trigger();
    auto *about = w.form->findChild<TAboutBox *>();
    QVERIFY(about && about->isVisible() && about->isModal());
    about->close();
    w.form->SendFeedback1->trigger();
    auto *feedback = w.form->findChild<TFeedbackForm *>();
    QVERIFY(feedback && feedback->isVisible());
    feedback->close();
    // A closed window is deleted later, from the event loop, so its disappearance is awaited. The
    // about and feedback pointers must not be used past this point.
    QTRY_VERIFY(!w.form->findChild<TAboutBox *>() && !w.form->findChild<TFeedbackForm *>());
}

void TestAppFormRun::closeGoesThroughTheHandshake() {
    TWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QSignalSpy closed(w.form.get(), &TAppForm::FormClosed);
    // The first close() is refused but hides the window and asks the engine to close its browsers.
    // FormClosed follows only after the engine has answered, so it is awaited further down.
    QVERIFY(!w.form->close());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(w.engine.closeAllCalls, 1);
    // A second request while closing is refused and asks nothing more of the engine.
    QVERIFY(!w.form->close());
    QCOMPARE(w.engine.closeAllCalls, 1);
    QTRY_COMPARE(closed.count(), 1);
    // By the time FormClosed is emitted the browser has no id left, its parent widget is gone and
    // the form would let a close through.
    QCOMPARE(w.engine.BrowserId(), 0);
    QVERIFY(w.form->CEFWindowParent1 == nullptr);
    QVERIFY(w.form->canClose());
    // Once closing, free messages are no longer shown.
    w.form->ShowStatusText(u"late"_s);
    QVERIFY(w.form->StatusPanel2->text() != u"late"_s);
}

void TestAppFormRun::closeDuringRasterisingStopsWithinOnePage() {
    TWindow w;
    w.form->show();
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(u"https://a.test/"_s);
    w.engine.titles = {{u"https://a.test/"_s, u"A"_s}};
    // Sixty pages give the rasterising enough work for the close to arrive in the middle of it.
    w.engine.pdfPages = 60;
    w.form->SpinEdit1->setValue(1);
    w.form->ComboBox1->setCurrentText(u"PNG"_s);
    const QDir out(w.dir.filePath(u"out"_s));
    w.form->Edit1->setText(out.path());
    QSignalSpy closed(w.form.get(), &TAppForm::FormClosed);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    // Waiting for the first page's file ensures that the pages are being written when the close is
    // asked for.
    QTRY_VERIFY_WITH_TIMEOUT(out.exists(u"A-000001.png"_s), 30000);
    // The close goes on as the pages stop: it does not wait for the other 59.
    w.form->close();
    QVERIFY(closed.wait());
    // Hidden files are listed too, so a temporary file whose name starts with a dot cannot go
    // unnoticed.
    const QStringList pages = out.entryList(QDir::Files | QDir::Hidden);
    // How many pages get done before the stop depends on the machine, so the check only asks for
    // fewer than all 60.
    QVERIFY2(pages.size() < 60, qPrintable(pages.join(u", "_s)));
    QCOMPARE(pages.filter(u".part"_s), QStringList());
    QCOMPARE(w.form->exitCode(), 0);
}

void TestAppFormRun::closeBeforeAnyBrowserClosesAtOnce() {
    // With this many refusals no browser appears during the test. There is nothing to shake hands
    // with, so close() succeeds at once and FormClosed has been emitted by the time it returns.
    TWindow w(1000000);
    w.form->show();
    QSignalSpy closed(w.form.get(), &TAppForm::FormClosed);
    QVERIFY(w.form->close());
    QCOMPARE(closed.count(), 1);
    const int calls = w.engine.createCalls;
    QTest::qWait(700);
    // The retry timer stopped with the window.
    QCOMPARE(w.engine.createCalls, calls);
}

// Stands in for the desktop's file manager: the addresses it was handed.
class TOpenedFolders : public QObject {
    Q_OBJECT
public:
    // Qt calls the slot by its name, so open must stay a slot taking a QUrl. The handler holds for
    // the whole process and catches every file address opened while this object lives.
    TOpenedFolders() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    // Gives file addresses back to the desktop once the test is over.
    ~TOpenedFolders() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

void TestAppFormRun::destinationFolderOpensAfterARun() {
    // Declared before the window so that it outlives it: a folder opened at any time in the
    // window's life is caught here.
    TOpenedFolders fileManager;
    TWindow w;
    w.form->show();
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(u"https://a.test/"_s);
    w.form->SpinEdit1->setValue(0);
    const QString out = w.dir.filePath(u"out"_s);
    w.form->Edit1->setText(out);
    // Before any run the folder is not there: said, and nothing opened.
    w.form->OpenDestinationFolder1->trigger();
    QVERIFY2(w.form->StatusPanel2->text().contains(u"does not exist"_s),
             qPrintable(w.form->StatusPanel2->text()));
    QCOMPARE(fileManager.opened.size(), 0);
    QVERIFY(!w.form->ButtonOpenFolder->isVisible());
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QTRY_COMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    // The run's end offers the folder, named, in the status bar.
    QVERIFY(w.form->ButtonOpenFolder->isVisible());
    QCOMPARE(w.form->ButtonOpenFolder->toolTip(), out);
    QTest::mouseClick(w.form->ButtonOpenFolder, Qt::LeftButton);
    QCOMPARE(fileManager.opened, QList<QUrl>{QUrl::fromLocalFile(out)});
    // Gone while the next run goes.
    QSignalSpy started(w.form->sequencer(), &TBatchSequencer::RunStarted);
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QCOMPARE(started.size(), 1);
    QVERIFY(!w.form->ButtonOpenFolder->isVisible());
    // The first run's " Completed" still stands until this one ends.
    QVERIFY(ended.wait(10000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
}

void TestAppFormRun::narrowWindowKeepsRoomForMessagesDuringARun() {
    TWindow w;
    w.form->show();
    // The minimum hint is the tightest width the layout asks for, where the panels compete most
    // for room.
    w.form->resize(w.form->minimumSizeHint().width(), w.form->height());
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(u"https://a.test/"_s);
    w.form->SpinEdit1->setValue(1);
    w.form->Edit1->setText(w.dir.filePath(u"out"_s));
    QSignalSpy steps(w.form->sequencer(), &TBatchSequencer::PanelTextChanged);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    // The first step is shown before the run can take another, however fast the machine.
    QVERIFY(steps.wait(10000));
    QVERIFY(!w.form->StatusPanel1->text().isEmpty());
    // Delivers only the pending layout requests. Running the event loop instead would let the run
    // go on and change the step while the widths are measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int bar = w.form->statusBar()->width();
    // The step panel gets a third of the bar at most and the messages a third at least. In a bar
    // 600 pixels wide, both limits are 200.
    QVERIFY2(w.form->StatusPanel1->width() <= bar / 3,
             qPrintable(u"%1 of %2"_s.arg(w.form->StatusPanel1->width()).arg(bar)));
    QVERIFY2(w.form->StatusPanel2->width() >= bar / 3,
             qPrintable(u"%1 of %2"_s.arg(w.form->StatusPanel2->width()).arg(bar)));
    QTRY_COMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
}

void TestAppFormRun::narrowPanelKeepsTheWordsOfAMessage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    // The address has no spaces and so counts as one word of 151 characters, by far the longest in
    // its message. In the second row the quoted file name plays that part.
    const QString address = u"https://example.test/"_s + QString(120, u'a') + u"/page.html"_s;
    QTest::newRow("an address") << u"Failed: "_s + address +
                                       u" could not be loaded: net::ERR_CONNECTION_REFUSED"_s
                                << u"could not be loaded: net::ERR_CONNECTION_REFUSED"_s;
    QTest::newRow("a file name") << u"The download of \""_s + QString(90, u'n') +
                                        u".bin\" was refused: downloads are off."_s
                                 << u"was refused: downloads are off."_s;
}

void TestAppFormRun::narrowPanelKeepsTheWordsOfAMessage() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    TStatusPanel panel(TStatusPanel::TWidth::Rest, 50, nullptr);
    // Room for the message with twenty characters of its long word.
    QString longest;
    for (const QString &word : text.split(u' '))
        longest = word.size() > longest.size() ? word : longest;
    const QFontMetrics metrics = panel.fontMetrics();
    // The width is that of the full text, less the longest word, plus that word's first 20
    // characters and 20 pixels to spare. The other words fit, and only the long one has to be
    // shortened.
    panel.resize(metrics.horizontalAdvance(text) - metrics.horizontalAdvance(longest) +
                     metrics.horizontalAdvance(longest.left(20)) + 20,
                 panel.sizeHint().height());
    panel.setText(text);
    const QString shown = panel.shownText();
    // U+2026 is the ellipsis that marks the cut.
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.endsWith(kept), qPrintable(shown));
    // Fifteen characters reach into the address in the first row, "Failed: https:/", so the long
    // word must keep its beginning and not vanish whole.
    QVERIFY2(shown.startsWith(text.left(15)), qPrintable(shown));
    QCOMPARE(panel.toolTip(), text);
    // Narrower than the message's own words: cut in the middle, both ends kept.
    panel.resize(60, panel.height());
    QVERIFY(panel.shownText().startsWith(text.left(1)));
    QVERIFY(panel.shownText().endsWith(text.right(1)));
}

void TestAppFormRun::startButtonRunsTheList() {
    TWindow w;
    w.form->show();
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems({u"https://a.test/"_s, u"https://b.test/"_s});
    // The page titles become the file names, which is why A.pdf and B.pdf are expected below.
    w.engine.titles = {{u"https://a.test/"_s, u"A"_s}, {u"https://b.test/"_s, u"B"_s}};
    w.form->SpinEdit1->setValue(1);
    w.form->Edit1->setText(w.dir.filePath(u"out"_s));
    // Outside a run the step panel gives its room to the messages.
    QCOMPARE(w.form->StatusPanel1->width(), 0);
    // The first row is made current beforehand, so finding the second one current at the end shows
    // that the run moved it.
    w.form->ListBox1->setCurrentRow(0);
    QSignalSpy steps(w.form->sequencer(), &TBatchSequencer::PanelTextChanged);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QCOMPARE(w.form->ButtonStart->text(), u"STOP"_s);
    // While it shows a step it has its width: laid out before the run takes another.
    QVERIFY(steps.wait(10000));
    QCOMPARE(w.form->StatusPanel1->text().isEmpty(), false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A third of the bar, but never more than 400 pixels: a bar of 900 gives 300 and one of 1500
    // gives 400.
    QCOMPARE(w.form->StatusPanel1->width(), qMin(400, w.form->statusBar()->width() / 3));
    QTRY_COMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    QCOMPARE(w.form->ButtonStart->text(), u"Start"_s);
    QVERIFY(w.form->ButtonStart->isEnabled());
    QVERIFY(QFile::exists(w.dir.filePath(u"out/A.pdf"_s)));
    QVERIFY(QFile::exists(w.dir.filePath(u"out/B.pdf"_s)));
    // The list highlights the entry the browser shows: the last one.
    QCOMPARE(w.form->ListBox1->currentRow(), 1);
    QCOMPARE(w.form->ListBox1->selectedItems().size(), 1);
    QCOMPARE(w.form->ListBox1->selectedItems().first()->text(), u"https://b.test/"_s);
    // The step panel gives up its width in a later layout pass, so this is awaited rather than
    // compared at once.
    QTRY_COMPARE(w.form->StatusPanel1->width(), 0);
    // File > Start starts a run too, but cannot stop one.
    w.form->Start1->trigger();
    QCOMPARE(w.form->ButtonStart->text(), u"STOP"_s);
    // Triggered again in mid-run, the menu item changes nothing. The button still says STOP, and
    // the run goes on to its own end.
    w.form->Start1->trigger();
    QCOMPARE(w.form->ButtonStart->text(), u"STOP"_s);
    QTRY_COMPARE(w.form->ButtonStart->text(), u"Start"_s);
}

void TestAppFormRun::refusedStartShowsErrorBox() {
    TWindow w;
    w.form->show();
    // Without a destination there is no folder to create, so the run is refused before the engine
    // loads anything.
    w.form->Edit1->clear();
    TBoxAnswer answer;
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QCOMPARE(answer.texts.size(), 1);
    // The box is recorded with its title and text joined by a bar. Only the text is compared here.
    QVERIFY(answer.texts.first().endsWith(u"|Unable to create directory"_s));
    QCOMPARE(w.form->ButtonStart->text(), u"Start"_s);
    QVERIFY(w.engine.loads.isEmpty());
}

// ok and error are the engine's answer to a screenshot, end is the text of the first panel, and an
// empty panel2 means that the message panel is not checked.
void TestAppFormRun::visibleAreaScreenshots_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("panel2");
    QTest::addColumn<QStringList>("files");
    // Both pages are titled "Same", so the second file gets " (2)" instead of overwriting the
    // first. The ending follows the data, not the chosen format.
    QTest::newRow("PNG data, format JPEG: a .png all the same")
        << true << QString() << u" Completed"_s << QString() << QStringList{u"Same.png"_s, u"Same (2).png"_s};
    // The message is quoted with single quotes, and a quote inside it is doubled, so Can't is
    // shown as 'Can''t'.
    QTest::newRow("engine error") << false << u"Can't"_s << u" Stopped"_s
                                  << u"Failed: FDevToolsMsgValue=DevTools Error (-32000) : 'Can''t'"_s
                                  << QStringList();
    QTest::newRow("engine error without message")
        << false << QString() << u" Stopped"_s << u"Failed: There was an error in the DevTools method"_s
        << QStringList();
}

void TestAppFormRun::visibleAreaScreenshots() {
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, end);
    QFETCH(QString, panel2);
    QFETCH(QStringList, files);
    TWindow w;
    w.form->show();
    w.engine.screenshotOk = ok;
    w.engine.screenshotError = error;
    w.engine.titles = {{u"a"_s, u"Same"_s}, {u"b"_s, u"Same"_s}};
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems({u"a"_s, u"b"_s});
    w.form->SpinEdit1->setValue(1);
    OutputFormatAyarla(w.form->ComboBox1, u"JPEG"_s);
    w.form->VisibleAreaOnly1->trigger();
    w.form->Edit1->setText(w.dir.filePath(u"out"_s));
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QTRY_COMPARE(w.form->StatusPanel0->text(), end);
    if (!panel2.isEmpty())
        QCOMPARE(w.form->StatusPanel2->text(), panel2);
    QStringList made = QDir(w.dir.filePath(u"out"_s)).entryList(QDir::Files);
    // Both lists are sorted the same way, since "Same (2).png" comes before "Same.png" by
    // character code and the listing's own order should not matter.
    made.sort();
    files.sort();
    QCOMPARE(made, files);
    QVERIFY(w.engine.prints.isEmpty());
    // The page is not scrolled for a screenshot.
    QVERIFY(w.engine.scripts.isEmpty());
}

// Returns false only if a run is still going after ten seconds. A start that was refused also
// counts as ended, so callers must check the outcome for themselves.
bool TestAppFormRun::runOne(TWindow &w) {
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems({u"a"_s});
    w.form->SpinEdit1->setValue(0);
    w.form->Edit1->setText(w.dir.filePath(u"out"_s));
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !w.form->sequencer()->running(); }, 10000);
}

void TestAppFormRun::pageSetupIsKeptAndAskedOfTheEngine() {
    TWindow w;
    w.form->show();
    w.form->PageSetup1->trigger();
    auto *dialog = w.form->findChild<TPageSetupDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    dialog->ComboBoxPaper->setCurrentText(u"A4"_s);
    dialog->SpinEditMargins->setValue(20);
    dialog->SpinEditScale->setValue(80);
    dialog->CheckBoxHeaderFooter->setChecked(true);
    QTest::keyClick(dialog, Qt::Key_Return);
    // The dialog deletes itself after it is accepted, so the old pointer is dead from here on and
    // the dialog is looked up again below.
    QTRY_VERIFY(!w.form->findChild<TPageSetupDialog *>());
    // Kept with the other settings.
    QTRY_VERIFY(readAll(w.dir.filePath(u"settings.ini"_s)).contains("PaperSize=a4"));
    const QByteArray ini = readAll(w.dir.filePath(u"settings.ini"_s));
    QVERIFY(ini.contains("MarginsMm=20"));
    QVERIFY(ini.contains("PrintScale=80"));
    QVERIFY(ini.contains("HeaderFooter=ON"));
    QVERIFY(runOne(w));
    QVERIFY(!w.engine.optionsSet.isEmpty());
    const TCaptureOptions asked = w.engine.optionsSet.last();
    // The dialog works in millimetres and the engine in inches. A4 is 210 by 297 mm, about 8.27 by
    // 11.69 inches, and the 20 mm margin is about 0.787. The results are fractions, hence the
    // small tolerance.
    QVERIFY(qAbs(asked.paper.width() - 210 / 25.4) < 1e-6 && qAbs(asked.paper.height() - 297 / 25.4) < 1e-6);
    QVERIFY(qAbs(asked.margins.left() - 20 / 25.4) < 1e-6);
    // The box holds a percentage and the engine takes a factor, so 80 becomes 0.8.
    QCOMPARE(asked.scale, 0.8);
    QVERIFY(asked.headerHtml.contains(u"title"_s));
    QVERIFY(asked.footerHtml.contains(u"pageNumber"_s));
    // The dialog opens on what is kept.
    w.form->PageSetup1->trigger();
    dialog = w.form->findChild<TPageSetupDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->ComboBoxPaper->currentText(), u"A4"_s);
    QCOMPARE(dialog->SpinEditScale->value(), 80);
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void TestAppFormRun::waitForAndDarkModeReachThePage() {
    TWindow w;
    w.form->show();
    w.form->WaitFor1->trigger();
    auto *ask = w.form->findChild<QInputDialog *>(u"WaitForDialog"_s);
    QVERIFY(ask);
    QTRY_VERIFY(ask->isVisible());
    ask->setTextValue(u"#chart"_s);
    QTest::keyClick(ask, Qt::Key_Return);
    w.form->CaptureDarkMode1->trigger();
    QTRY_VERIFY(readAll(w.dir.filePath(u"settings.ini"_s)).contains("WaitFor=#chart"));
    QVERIFY(readAll(w.dir.filePath(u"settings.ini"_s)).contains("CaptureDarkMode=ON"));
    QVERIFY(runOne(w));
    QCOMPARE(w.engine.optionsSet.last().colorScheme, u"dark"_s);
    // The page was asked for the element before it was printed.
    QVERIFY(std::any_of(w.engine.evaluations.cbegin(), w.engine.evaluations.cend(),
                        [](const QString &asked) { return asked.contains(u"\"#chart\""_s); }));
    QCOMPARE(w.engine.prints.size(), 1);
}

void TestAppFormRun::setupTheEngineRefusesStopsTheRun() {
    TWindow w;
    w.form->show();
    // The refusal has to be set before the run, because the engine is asked for its options before
    // the first page is loaded. Its reason must reach the person through the box.
    w.engine.optionsRefused = u"--scale: this engine cannot scale a print"_s;
    TBoxAnswer answer;
    QVERIFY(runOne(w));
    QCOMPARE(answer.texts.size(), 1);
    QVERIFY2(answer.texts.first().contains(u"--scale: this engine cannot scale a print"_s),
             qPrintable(answer.texts.first()));
    QVERIFY(w.engine.loads.isEmpty());
    QVERIFY(w.engine.prints.isEmpty());
    QCOMPARE(w.form->ButtonStart->text(), u"Start"_s);
}

void TestAppFormRun::archiveBoxKeepsTheRunsPages() {
    TWindow w;
    // The fake engine has to be told that it can record. Left at its default it refuses, which the
    // next test relies on.
    w.engine.records = true;
    w.form->show();
    QTest::mouseClick(w.form->CheckBoxArchive, Qt::LeftButton);
    // Waits until the ticked box has been saved, which shows that the choice is kept as a setting
    // as well as used for this run.
    QTRY_VERIFY(readAll(w.dir.filePath(u"settings.ini"_s)).contains("ArchiveRun=ON"));
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems({u"https://a.test/"_s});
    w.engine.titles = {{u"https://a.test/"_s, u"A"_s}};
    w.form->SpinEdit1->setValue(0);
    w.form->Edit1->setText(w.dir.filePath(u"out"_s));
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QTRY_COMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    // Handed back once the run ended: nothing goes to it after.
    QCOMPARE(w.engine.recorder, nullptr);
    const QStringList archives = QDir(w.dir.filePath(u"out"_s)).entryList({u"Archive *.wacz"_s});
    QCOMPARE(archives.size(), 1);
    QString error;
    const QJsonObject wacz = ReadWacz(w.dir.filePath(u"out/"_s + archives.first()), &error);
    // The reader gives an empty object when it fails, for instance without python3 or on a damaged
    // package, and its error text is then shown.
    QVERIFY2(!wacz.isEmpty(), qPrintable(error));
    QVERIFY(wacz[u"package_ok"_s].toBool());
    QCOMPARE(RecordsOf(wacz, u"response"_s, u"https://a.test/"_s).size(), 1);
    // The PDF is kept as a resource record of its own, under the page's address with "urn:pdf:" in
    // front, next to the page's response.
    const QList<QJsonObject> pdf = RecordsOf(wacz, u"resource"_s, u"urn:pdf:https://a.test/"_s);
    QCOMPARE(pdf.size(), 1);
    // The digest is compared with that of the file in "out", so the archive must hold the very
    // bytes the person was given.
    QCOMPARE(pdf.first()[u"payload_sha256"_s].toString(), Sha256Hex(readAll(w.dir.filePath(u"out/A.pdf"_s))));
    QCOMPARE(wacz[u"pages"_s].toArray().size(), 1);
}

void TestAppFormRun::archiveTheEngineCannotKeepStopsTheRun() {
    // records is left at the engine's default here, so asking for an archive is what makes the run
    // fail.
    TWindow w;
    w.form->show();
    w.form->CheckBoxArchive->setChecked(true);
    TBoxAnswer answer;
    QVERIFY(runOne(w));
    QCOMPARE(answer.texts.size(), 1);
    QVERIFY2(answer.texts.first().contains(u"cannot record"_s), qPrintable(answer.texts.first()));
    QVERIFY(w.engine.loads.isEmpty());
    // Nothing of an archive is left: not the package, not its records.
    QCOMPARE(QDir(w.dir.filePath(u"out"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Makes the QApplication and runs the test slots. The moc file included after it is needed because
// TOpenedFolders and the test class declare Q_OBJECT in this source file and not in a header.
QTEST_MAIN(TestAppFormRun)
#include "tst_appformrun.moc"
