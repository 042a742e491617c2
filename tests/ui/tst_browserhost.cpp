// The window as a browser, as a user meets it: the real window and engine,
// pages from loopback servers the test starts, right-clicks and keys sent
// where a user's go, the dialogs answered through their own buttons.

#include "enginetestmain.h"
#include "tenginewindow.h"
#include "testfiles.h"
#include "tloopbackserver.h"
#include "ttlsserver.h"
#include "txvfb.h"

#include "ui/tbrowserhost.h"
#include "ui/tcertificatedialog.h"
#include "ui/tdevtoolspane.h"
#include "ui/tdownloads.h"
#include "ui/tmessagelog.h"
#include "ui/tpopupwindows.h"
#include "ui/tstatuspanel.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

namespace {

// The browser view inside a host widget.
QWebEngineView *viewIn(QWidget *host) {
    // A null host gives null, so a lookup that found nothing can be passed straight on. The search
    // goes through all depths and finds hidden views too, so a null result for an existing host
    // means no browser view is left beneath it, not merely that it can't be seen.
    return host ? host->findChild<QWebEngineView *>() : nullptr;
}

// How long a step may take before the test calls it hung: a ceiling, never
// the time a step is expected to take, so a slow machine's page that opens
// twenty windows stays well within it.
constexpr int kHungMs = 60000;

bool loadAndWait(TEngineWindow &w, const QString &address) {
    QSignalSpy loads(&w.engine, &TBrowserEngine::LoadingStateChange);
    w.engine.LoadURL(address);
    while (loads.wait(kHungMs)) {
        if (!loads.last().at(0).toBool())
            return true;
    }
    return false;
}

// A right-click where a user's goes: into the widget that draws the page.
// The engine drops input that comes before the page's first frame is on the
// screen, so a click that brings no menu is made again, as a user would.
QMenu *rightClick(QWebEngineView *view, QPoint at = QPoint(20, 20)) {
    // Qt WebEngine draws the page in a child widget and makes it the view's focus proxy. Mouse
    // events have to go to that child; the view is used only where there is no proxy.
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    QMenu *menu = nullptr;
    // Five tries of up to 3 seconds each, so a menu that never comes costs about 15 seconds and
    // gives null.
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
        QTest::mouseClick(target, Qt::RightButton, {}, at);
        const bool shown = QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            3000);
        if (!shown)
            menu = nullptr;
    }
    // The menu is still open when it is returned. Triggering an action from code does not dismiss
    // it, so each caller closes it afterwards, before anything else is clicked.
    return menu;
}

// Separators are written as "-", so one comparison of lists checks the items, their order and
// where the groups are divided.
QStringList captions(const QMenu *menu) {
    QStringList result;
    for (const QAction *action : menu->actions())
        result.append(action->isSeparator() ? u"-"_s : action->text());
    return result;
}

// The caption must match exactly, and null comes back where nothing does. The tests call trigger()
// on the result at once, so a caption used here has to be one the menu holds in its present state,
// such as Show or Hide.
QAction *itemOf(const QMenu *menu, const QString &caption) {
    for (QAction *action : menu->actions()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

// A key press and release as a user's arrive at the widget with the focus.
void sendKey(QWidget *target, QEvent::Type type, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) {
    // The event is built by hand so that the auto-repeat flag can be set. sendEvent delivers it
    // before returning and takes no ownership, which is why it may live on the stack.
    QKeyEvent event(type, Qt::Key_F12, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &event);
}

template <typename T> T *waitForChild(QObject *parent) {
    T *found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            found = parent->findChild<T *>();
            return found && found->isVisible();
        },
        kHungMs);
    return shown ? found : nullptr;
}

// A place typed into the save dialog, and its own Save button.
void save(QFileDialog *dialog, const QString &path) {
    // The folder is set first because only the bare file name goes into the edit field, and the
    // dialog resolves it against its current folder. The lookups by object name and type reach
    // into Qt's own widget dialog; a native one has no such children.
    dialog->setDirectory(QFileInfo(path).absolutePath());
    dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(QFileInfo(path).fileName());
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
}

// Runs the list to its end in HTML; the panel 2 texts told meanwhile.
// Runs the list to its end in HTML; whileRunning, when given, is done once
// the run has begun, and a false from it ends the wait.
bool runList(TEngineWindow &w, const QStringList &entries, const std::function<bool()> &whileRunning = {}) {
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems(entries);
    w.form->ComboBox1->setCurrentText(u"HTML"_s);
    QSignalSpy states(w.form->sequencer(), &TBatchSequencer::StartButtonChanged);
    w.form->ButtonStart->click();
    if (whileRunning && !whileRunning())
        return false;
    const auto over = [&] {
        return !states.isEmpty() && states.last().at(0).value<TStartButton>() == TStartButton::Ready;
    };
    while (!over()) {
        if (!states.wait(kHungMs))
            return false;
    }
    return true;
}

// Gives bare names, in QDir's default order by name, without hidden files or subfolders. A folder
// that does not exist gives the same empty list as an empty one, so a comparison with
// QStringList() also passes when the folder was never made.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init() and cleanup()
// around each row. Every row therefore starts with a new window and engine, while the server is
// shared by them all.
class TestBrowserHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Listening starts once for the whole class. Should it fail, Qt Test runs none of the tests
    // after it, since they have no address to load from.
    void initTestCase() { QVERIFY(server.listen()); }
    void init();
    void cleanup();

    void contextMenuOfTheMainBrowser();
    void devToolsMenuItemShowsAndHidesThePane_data();
    void devToolsMenuItemShowsAndHidesThePane();
    void devToolsOwnCloseButtonClosesThePane();
    void f12TogglesOncePerRelease();
    void hoveredLinkShowsOverThePageCorner();

    void progressTexts_data();
    void progressTexts();
    void downloadRefusedWhileAllowDownloadsIsOff();
    void downloadConfirmedInTheSaveDialog_data();
    void downloadConfirmedInTheSaveDialog();
    void downloadCancelledInTheSaveDialogLeavesNothing();
    void downloadToAPlaceThatCannotBeWrittenSaysSo();
    void downloadWholeBeforeTheDialogIsAnswered_data();
    void downloadWholeBeforeTheDialogIsAnswered();
    void messagesAreShownWholeAndKept();
    void downloadRefusedDuringARun();
    void closingTheWindowCancelsADownload();

    void permissionQuestion_data();
    void permissionQuestion();
    void permissionRefusedDuringARun();
    void secondRequestDeniesTheFirst();
    void aQuestionGoesWithItsPopup();

    void clientCertificateChosenInTheDialog_data();
    void clientCertificateChosenInTheDialog();
    void clientCertificateDuringARunIsNone();

    void popupsOpenInWindowsOfTheirOwnUpToTwenty();
    void popupContextMenuOpensADevToolsWindow();
    void popupTakesThePlaceItAsksFor_data();
    void popupTakesThePlaceItAsksFor();
    void pageDialogsAreWideEnoughForTheirTitles_data();
    void pageDialogsAreWideEnoughForTheirTitles();
    void darkThemeBrowserAreaBeforeTheFirstPage();
    void accessibleWindowsAreTheVisibleOnes();
    void pageDialogsNeverBlockARun();
    void closingEndsWithPopupsAndDevToolsOpen();

private:
    QFileDialog *startHeldDownload();

    // Held by pointer so that the window can be made and destroyed around each row, and also given
    // up early, as the dark theme test does before it makes its own.
    std::unique_ptr<TEngineWindow> w;
    TLoopbackServer server;
};

void TestBrowserHost::init() {
    w = std::make_unique<TEngineWindow>();
    // The pane takes a quarter of this: 250 pixels.
    w->form->resize(1000, 700);
    QSignalSpy created(&w->engine, &TBrowserEngine::AfterCreated);
    QVERIFY(w->engine.Initialized() || created.wait(kHungMs));
}

void TestBrowserHost::cleanup() {
    // Runs after a failed test too, so a window with dialogs or pop-ups left open does not reach
    // the next row.
    w.reset();
}

void TestBrowserHost::contextMenuOfTheMainBrowser() {
    server.setPage("/plain", "<html><head><title>Plain</title></head><body><p>Text</p></body></html>");
    QVERIFY(loadAndWait(*w, server.url(u"/plain"_s)));
    QWebEngineView *view = viewIn(w->form->CEFWindowParent1);
    QVERIFY(view);

    QMenu *menu = rightClick(view);
    QVERIFY(menu);
    QStringList items = captions(menu);
    // The engine's own items stay in front of the window's.
    QVERIFY2(items.size() > 3 && items.first() != u"-"_s, qPrintable(items.join(u'|')));
    QCOMPARE(items.mid(items.size() - 3), (QStringList{u"-"_s, u"Show DevTools"_s, u"Mute audio"_s}));
    itemOf(menu, u"Mute audio"_s)->trigger();
    menu->close();
    QVERIFY(w->engine.AudioMuted());

    // Show DevTools inspects what was clicked: the pane opens at a quarter of the window.
    menu = rightClick(view);
    QVERIFY(menu);
    itemOf(menu, u"Show DevTools"_s)->trigger();
    menu->close();
    QTRY_VERIFY(w->form->devToolsPane()->shown());
    QCOMPARE(w->form->DevTools->width(), w->form->frameGeometry().width() / 4);
    QWebEngineView *tools = viewIn(w->form->DevTools);
    QVERIFY(tools);
    QTRY_COMPARE_WITH_TIMEOUT(tools->url().scheme(), u"devtools"_s, kHungMs);
    QVERIFY(!w->form->DevTools1->isChecked());

    menu = rightClick(view);
    QVERIFY(menu);
    items = captions(menu);
    QCOMPARE(items.mid(items.size() - 3), (QStringList{u"-"_s, u"Hide DevTools"_s, u"Unmute audio"_s}));
    itemOf(menu, u"Unmute audio"_s)->trigger();
    itemOf(menu, u"Hide DevTools"_s)->trigger();
    menu->close();
    QTRY_VERIFY(!w->form->devToolsPane()->shown());
    QVERIFY(!w->engine.AudioMuted());
    QVERIFY(!viewIn(w->form->DevTools));
    QVERIFY(!w->form->DevTools1->isChecked());
}

void TestBrowserHost::devToolsMenuItemShowsAndHidesThePane_data() {
    QTest::addColumn<int>("width");
    // The quarter is a whole-number division: 734 / 4 gives 183, the remainder dropped, and 1000 /
    // 4 gives 250. The first row is there for a width that does not divide evenly.
    QTest::newRow("the window as it opens") << 734;
    QTest::newRow("a wide window") << 1000;
}

void TestBrowserHost::devToolsMenuItemShowsAndHidesThePane() {
    QFETCH(int, width);
    w->form->resize(width, 642);
    // A resize of a shown window takes effect through the window system, some time after the call.
    // The pane takes its width from the frame, so the new width must have arrived before the item
    // is triggered.
    QTRY_COMPARE(w->form->frameGeometry().width(), width);
    QVERIFY(w->form->DevTools1->isEnabled());
    w->form->DevTools1->trigger();
    // These checks don't wait: the item's click has to show the pane, give it its width and set
    // the check mark before trigger() returns.
    QVERIFY(w->form->DevTools1->isChecked());
    QVERIFY(w->form->devToolsPane()->shown());
    QCOMPARE(w->form->DevTools->width(), w->form->frameGeometry().width() / 4);
    QVERIFY(viewIn(w->form->DevTools));
    w->form->DevTools1->trigger();
    QVERIFY(!w->form->DevTools1->isChecked());
    QVERIFY(!w->form->devToolsPane()->shown());
}

void TestBrowserHost::devToolsOwnCloseButtonClosesThePane() {
    w->form->DevTools1->trigger();
    QPointer<QWebEngineView> tools = viewIn(w->form->DevTools);
    QVERIFY(tools);
    QSignalSpy loaded(tools->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(30000));
    // What the x of DevTools' own toolbar calls.
    tools->page()->runJavaScript(u"InspectorFrontendHost.closeWindow()"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!w->form->devToolsPane()->shown(), kHungMs);
    QVERIFY(!w->form->DevTools1->isChecked());
    QTRY_VERIFY(!tools);
    // And the menu item opens them again.
    w->form->DevTools1->trigger();
    QVERIFY(w->form->devToolsPane()->shown());
    QVERIFY(viewIn(w->form->DevTools));
}

void TestBrowserHost::f12TogglesOncePerRelease() {
    server.setPage("/plain", "<html><head><title>Plain</title></head><body><p>Text</p></body></html>");
    QVERIFY(loadAndWait(*w, server.url(u"/plain"_s)));
    // focusWidget() gives null until one of the application's windows is active, so the window is
    // activated first and the focus then waited for.
    w->form->activateWindow();
    viewIn(w->form->CEFWindowParent1)->setFocus();
    QTRY_VERIFY(QApplication::focusWidget());
    // The widget that really has the focus is kept, not the view it was asked for, as this is
    // where a user's keys arrive. It is also what the address box is told apart from further down.
    QWidget *focus = QApplication::focusWidget();

    // Held down: the repeats do nothing; the release toggles once.
    sendKey(focus, QEvent::KeyPress);
    // A held key comes as pairs of release and press, both marked as repeats. Five such pairs must
    // pass without a toggle, though each holds a release; only the unmarked release below counts.
    for (int i = 0; i < 5; ++i) {
        sendKey(focus, QEvent::KeyRelease, {}, true);
        sendKey(focus, QEvent::KeyPress, {}, true);
    }
    // A check that something did not happen would pass at once if polled, so a toggle made in
    // error is given 50 milliseconds to show itself first.
    QTest::qWait(50);
    QVERIFY(!w->form->devToolsPane()->shown());
    sendKey(focus, QEvent::KeyRelease);
    QTRY_VERIFY(w->form->devToolsPane()->shown());
    // The same pause again: a second toggle from the one release would have closed the pane by
    // now.
    QTest::qWait(50);
    QVERIFY(w->form->devToolsPane()->shown());

    // Modifiers are not looked at; typed in the address box it acts the same.
    w->form->URLCbx->setFocus();
    // Waits until the focus has left the page's widget, otherwise the next keys would go to the
    // page again and the address box would not be tested.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != focus);
    sendKey(QApplication::focusWidget(), QEvent::KeyPress, Qt::ShiftModifier);
    sendKey(QApplication::focusWidget(), QEvent::KeyRelease, Qt::ShiftModifier);
    QTRY_VERIFY(!w->form->devToolsPane()->shown());
    // The menu item's check mark changes only through its own clicks.
    QVERIFY(!w->form->DevTools1->isChecked());
}

void TestBrowserHost::hoveredLinkShowsOverThePageCorner() {
    // Without a margin the link covers the page from 0,0 to 400 by 200 pixels. The moves to 30,30
    // and 40,40 are therefore on it, and the later one to 40,300 is 100 pixels below its lower
    // edge.
    server.setPage("/links", "<html><head><title>Links</title></head><body style='margin:0'>"
                             "<a href='/target' style='display:block;width:400px;height:200px'>Go</a>"
                             "</body></html>");
    QVERIFY(loadAndWait(*w, server.url(u"/links"_s)));
    // A message said before the mouse goes over a link, as a refused download's is.
    w->form->ShowStatusText(u"The download was refused: downloads are off."_s);
    QWebEngineView *view = viewIn(w->form->CEFWindowParent1);
    QLabel *link = w->form->browserHost()->hoveredLink();
    QWidget *target = view->focusProxy();
    QTest::mouseMove(target, QPoint(30, 30));
    QTest::mouseMove(target, QPoint(40, 40));
    QTRY_VERIFY_WITH_TIMEOUT(link->isVisible(), 10000);
    QCOMPARE(link->text(), server.url(u"/target"_s));
    // Over the bottom-left corner of the page, inside it.
    const QRect area = w->form->CEFWindowParent1->rect();
    // The label's geometry is in its parent's coordinates and the area's rect in its own, so they
    // are equal only where the label sits right in the area's corner. Both sides use QRect's
    // bottom, which is the last row inside the rectangle, so no pixel has to be added.
    QCOMPARE(link->geometry().bottomLeft(), area.bottomLeft());
    QVERIFY(link->width() <= area.width());
    // The engine sets the pointer over a link itself.
    QTRY_COMPARE(view->window()->windowHandle()->cursor().shape(), Qt::PointingHandCursor);
    // Off the link: the address goes, the message was never replaced.
    QTest::mouseMove(target, QPoint(40, 300));
    QTRY_VERIFY_WITH_TIMEOUT(!link->isVisible(), 10000);
    // The link's address has a label of its own and never passes through the status panel, so the
    // earlier message is still there word for word.
    QCOMPARE(w->form->StatusPanel2->text(), u"The download was refused: downloads are off."_s);
}

void TestBrowserHost::progressTexts_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    // The states travel through the table as int and are turned back into TDownloadState in the
    // test.
    const int going = int(TDownloadState::InProgress);
    // 450 of 1000 bytes is shown as 45%. In the next row the total is -1, the sign of an unknown
    // size: there is nothing to take a share of, so the bare count of bytes is told instead.
    QTest::newRow("known size") << going << qint64(450) << qint64(1000) << u"/d/f.bin : 45%"_s;
    QTest::newRow("unknown size") << going << qint64(1234) << qint64(-1)
                                  << u"/d/f.bin : 1234 bytes received"_s;
    QTest::newRow("nothing yet") << going << qint64(0) << qint64(1000) << u"/d/f.bin : 0%"_s;
    QTest::newRow("completed") << int(TDownloadState::Completed) << qint64(10) << qint64(10)
                               << u"/d/f.bin completed"_s;
    // Once a download has ended the counts no longer matter: 1 of 10 bytes gives no percentage
    // here or in the failed row, only the outcome.
    QTest::newRow("cancelled") << int(TDownloadState::Cancelled) << qint64(1) << qint64(10)
                               << u"/d/f.bin canceled"_s;
    QTest::newRow("failed") << int(TDownloadState::Failed) << qint64(1) << qint64(10)
                            << u"Failed: the download to /d/f.bin: disk full"_s;
}

void TestBrowserHost::progressTexts() {
    QFETCH(int, state);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    TDownloadUpdate update;
    update.state = TDownloadState(state);
    update.received = received;
    update.total = total;
    update.path = u"/d/f.bin"_s;
    // The error is set in every row, so the rows that did not fail also show that it is left out
    // of their texts.
    update.error = u"disk full"_s;
    QCOMPARE(TDownloads::ProgressText(update), text);
}

void TestBrowserHost::downloadRefusedWhileAllowDownloadsIsOff() {
    server.setDownload("/file.bin", "report.bin", QByteArray(5000, 'x'), true);
    QVERIFY(!w->form->AllowDownloads1->isChecked());
    QSignalSpy asked(&w->engine, &TBrowserEngine::DownloadRequested);
    w->engine.LoadURL(server.url(u"/file.bin"_s));
    QVERIFY(asked.wait(kHungMs));
    QCOMPARE(
        w->form->StatusPanel2->text(),
        u"The download of \"report.bin\" was refused: downloads are off (Settings > Allow Downloads turns "
        "them on)."_s);
    QVERIFY(!w->form->findChild<QFileDialog *>());
    QTest::qWait(300);
    QCOMPARE(filesIn(w->dir.filePath(u"Documents"_s)), QStringList());
}

void TestBrowserHost::downloadConfirmedInTheSaveDialog_data() {
    // knownSize says whether the server tells the length, and elsewhere whether the user picks a
    // place other than the one proposed. The name is the one the server suggests, empty for none.
    QTest::addColumn<bool>("knownSize");
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("known size, proposed place") << true << false << QByteArray("report.bin");
    QTest::newRow("unknown size, proposed place") << false << false << QByteArray("stream.bin");
    QTest::newRow("known size, another place") << true << true << QByteArray("report.bin");
    QTest::newRow("no suggested name") << true << false << QByteArray();
}

void TestBrowserHost::downloadConfirmedInTheSaveDialog() {
    QFETCH(bool, knownSize);
    QFETCH(bool, elsewhere);
    QFETCH(QByteArray, name);
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char('a' + i % 26));
    // The download stays open until the test lets it end, so the dialog is answered while it runs.
    server.setDownload("/file", name, bytes, knownSize, true);
    w->form->AllowDownloads1->trigger();
    QVERIFY(w->form->AllowDownloads1->isChecked());
    QSignalSpy updates(&w->engine, &TBrowserEngine::DownloadUpdated);
    w->engine.LoadURL(server.url(u"/file"_s));

    auto *dialog = waitForChild<QFileDialog>(w->form.get());
    QVERIFY(dialog);
    const QString documents = w->dir.filePath(u"Documents"_s);
    // An attachment without a name is named by the engine after the address.
    const QString proposed = QDir(documents).filePath(name.isEmpty() ? u"file"_s : QString::fromUtf8(name));
    QCOMPARE(dialog->selectedFiles().value(0), proposed);
    const QString target = elsewhere ? w->dir.filePath(u"chosen.bin"_s) : proposed;
    save(dialog, target);
    QVERIFY(QTest::qWaitFor([&] { return !updates.isEmpty(); }, kHungMs));
    server.release();
    QTRY_COMPARE_WITH_TIMEOUT(w->form->StatusPanel2->text(), target + u" completed"_s, kHungMs);
    QCOMPARE(readAll(target), bytes);
    // Nothing else is left: no part file under any name.
    QCOMPARE(filesIn(documents), elsewhere ? QStringList() : QStringList{QFileInfo(target).fileName()});
    // The size, where the server says it, is known while it runs.
    bool sawSize = false;
    for (const QList<QVariant> &update : std::as_const(updates)) {
        const auto state = update.at(0).value<TDownloadUpdate>();
        sawSize |= state.received < bytes.size() && state.total == bytes.size();
    }
    QCOMPARE(sawSize, knownSize);
}

// A download of "report.bin" that stays open until the server is released,
// with its save dialog shown and its part file, the engine's own, on disk.
QFileDialog *TestBrowserHost::startHeldDownload() {
    server.setDownload("/file", "report.bin", QByteArray(200000, 'x'), true, true);
    w->form->AllowDownloads1->trigger();
    w->engine.LoadURL(server.url(u"/file"_s));
    auto *dialog = waitForChild<QFileDialog>(w->form.get());
    const QString documents = w->dir.filePath(u"Documents"_s);
    const bool written =
        QTest::qWaitFor([&] { return filesIn(documents) == QStringList{u"report.bin.download"_s}; }, kHungMs);
    return written ? dialog : nullptr;
}

void TestBrowserHost::downloadCancelledInTheSaveDialogLeavesNothing() {
    QFileDialog *dialog = startHeldDownload();
    QVERIFY(dialog);
    const QString documents = w->dir.filePath(u"Documents"_s);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    // The server still holds the download here, so the cancelling has to work on one that is
    // running, not on one that has ended by itself.
    QTRY_COMPARE(w->form->StatusPanel2->text(), QDir(documents).filePath(u"report.bin"_s) + u" canceled"_s);
    server.release();
    // Polled, because the engine removes its part file some time after the message is on the
    // panel.
    QTRY_COMPARE(filesIn(documents), QStringList());
}

void TestBrowserHost::downloadToAPlaceThatCannotBeWrittenSaysSo() {
    server.setDownload("/file", "report.bin", QByteArray(1000, 'x'), true);
    w->form->AllowDownloads1->trigger();
    w->engine.LoadURL(server.url(u"/file"_s));
    auto *dialog = waitForChild<QFileDialog>(w->form.get());
    QVERIFY(dialog);
    // A folder that is a file: no one, root included, can write beneath it.
    QVERIFY(writeAll(w->dir.filePath(u"blocker"_s), "x"));
    const QString target = w->dir.filePath(u"blocker/report.bin"_s);
    save(dialog, target);
    QTRY_VERIFY_WITH_TIMEOUT(
        w->form->StatusPanel2->text().startsWith(u"Failed: the download to "_s + target + u": "_s), kHungMs);
    QCOMPARE(filesIn(w->dir.filePath(u"Documents"_s)), QStringList());
    QVERIFY(!QFileInfo::exists(target));
}

void TestBrowserHost::downloadRefusedDuringARun() {
    server.setDownload("/file", "report.bin", QByteArray(1000, 'x'), true);
    w->form->AllowDownloads1->trigger();
    QSignalSpy asked(&w->engine, &TBrowserEngine::DownloadRequested);
    // Downloads have been allowed just above, so it is the run that makes the difference: the
    // request arrives once, is turned down without a dialog, and the list still comes to its end.
    QVERIFY(runList(*w, {server.url(u"/file"_s)}));
    QCOMPARE(asked.size(), 1);
    QVERIFY(!w->form->findChild<QFileDialog *>());
    QCOMPARE(filesIn(w->dir.filePath(u"Documents"_s)), QStringList());
}

void TestBrowserHost::closingTheWindowCancelsADownload() {
    // Closed while the save dialog is still open and the download running.
    QVERIFY(startHeldDownload());
    const QString documents = w->dir.filePath(u"Documents"_s);
    // wait() counts only signals that arrive after it is called. The spy and the wait below
    // therefore expect FormClosed from the event loop, after close() has returned, and not from
    // within close() itself.
    QSignalSpy closed(w->form.get(), &TAppForm::FormClosed);
    w->form->close();
    QVERIFY(closed.wait(10000));
    // The server is released only after this check, so the part file has to go because the
    // download was cancelled, not because it was finished.
    QTRY_COMPARE(filesIn(documents), QStringList());
    server.release();
}

void TestBrowserHost::permissionQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("access");
    QTest::newRow("yes grants both") << true << u"granted"_s
                                     << u"Video access : True - Audio access : True"_s;
    QTest::newRow("no denies") << false << u"denied"_s << u"Video access : False - Audio access : False"_s;
}

void TestBrowserHost::permissionQuestion() {
    QFETCH(bool, yes);
    QFETCH(QString, title);
    QFETCH(QString, access);
    server.setPage("/media", "<html><head><title>asking</title></head><body><script>"
                             "navigator.mediaDevices.getUserMedia({audio: true, video: true})"
                             ".then(() => document.title = 'granted', () => document.title = 'denied');"
                             "</script></body></html>");
    QSignalSpy titles(&w->engine, &TBrowserEngine::TitleChange);
    w->engine.LoadURL(server.url(u"/media"_s));
    auto *box = waitForChild<QMessageBox>(w->form.get());
    QVERIFY(box);
    QCOMPARE(box->text(), server.url(u"/"_s) + u" is asking for permission to access : \r\nDevice audio\r\n"
                                               "Device video\r\n\r\nDo you want allow it?"_s);
    box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    QVERIFY(QTest::qWaitFor([&] { return !titles.isEmpty() && titles.last().at(0).toString() == title; },
                            kHungMs));
    QCOMPARE(w->form->StatusPanel2->text(), access);
}

void TestBrowserHost::permissionRefusedDuringARun() {
    // The page's second half is held back until its question has come, so
    // that its load, and the capture after it, wait for the answer however
    // long the engine takes to ask (it starts its media service first).
    server.setPage("/media", "<html><head><title>asking</title></head><body><script>"
                             "navigator.mediaDevices.getUserMedia({video: true})"
                             ".then(() => document.title = 'granted', () => document.title = 'denied');"
                             "</script><!--" +
                                 QByteArray(4096, '.') + "--></body></html>");
    server.hold("/media");
    QSignalSpy asked(&w->engine, &TBrowserEngine::PermissionRequested);
    QVERIFY(runList(*w, {server.url(u"/media"_s)}, [&] {
        const bool came = !asked.isEmpty() || asked.wait(kHungMs);
        server.release();
        return came;
    }));
    QCOMPARE(asked.size(), 1);
    QVERIFY(!w->form->findChild<QMessageBox *>());
    const QStringList written = filesIn(w->dir.filePath(u"out"_s));
    QCOMPARE(written.size(), 1);
    QVERIFY(readAll(w->out(written.first())).contains("<title>denied</title>"));
}

void TestBrowserHost::secondRequestDeniesTheFirst() {
    // Qt WebEngine asks one question per page at a time, so the second comes from a pop-up.
    server.setPage("/popup",
                   "<html><head><title>popup asking</title></head><body><script>"
                   "navigator.mediaDevices.getUserMedia({audio: true})"
                   ".then(() => document.title = 'popup granted', () => document.title = 'popup denied');"
                   "</script></body></html>");
    server.setPage("/media", "<html><head><title>asking</title></head><body><script>"
                             "navigator.mediaDevices.getUserMedia({video: true})"
                             ".then(() => document.title = 'granted', () => document.title = 'denied');"
                             "</script></body></html>");
    QSignalSpy titles(&w->engine, &TBrowserEngine::TitleChange);
    QSignalSpy popupTitles(&w->engine, &TBrowserEngine::PopupTitleChange);
    QSignalSpy asked(&w->engine, &TBrowserEngine::PermissionRequested);
    w->engine.LoadURL(server.url(u"/media"_s));
    QVERIFY(asked.wait(kHungMs));
    QVERIFY(waitForChild<QMessageBox>(w->form.get()));
    w->engine.ExecuteJavaScript(u"window.open('/popup')"_s);
    QVERIFY(asked.wait(kHungMs));
    // The first was denied; the question now is the pop-up's.
    QVERIFY(QTest::qWaitFor(
        [&] { return !titles.isEmpty() && titles.last().at(0).toString() == u"denied"_s; }, kHungMs));
    QMessageBox *box = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto boxes = w->form->findChildren<QMessageBox *>();
            box = boxes.isEmpty() ? nullptr : boxes.last();
            return boxes.size() == 1 && box->isVisible() && box->text().contains(u"Device audio"_s);
        },
        10000));
    box->button(QMessageBox::Yes)->click();
    QVERIFY(QTest::qWaitFor(
        [&] { return !popupTitles.isEmpty() && popupTitles.last().at(1).toString() == u"popup granted"_s; },
        kHungMs));
}

void TestBrowserHost::aQuestionGoesWithItsPopup() {
    server.setPage("/popup", "<html><head><title>popup asking</title></head><body><script>"
                             "navigator.mediaDevices.getUserMedia({video: true});"
                             "</script></body></html>");
    QSignalSpy asked(&w->engine, &TBrowserEngine::PermissionRequested);
    QSignalSpy cancelled(&w->engine, &TBrowserEngine::PermissionRequestCanceled);
    QSignalSpy popups(&w->engine, &TBrowserEngine::PopupTitleChange);
    w->engine.ExecuteJavaScript(u"window.open('"_s + server.url(u"/popup"_s) + u"')"_s);
    QVERIFY(asked.wait(kHungMs));
    QPointer<QMessageBox> box = waitForChild<QMessageBox>(w->form.get());
    QVERIFY(box);
    QVERIFY(!popups.isEmpty());
    popups.last().at(0).value<QWidget *>()->close();
    QTRY_COMPARE(cancelled.size(), 1);
    QTRY_VERIFY(!box);
}

void TestBrowserHost::clientCertificateChosenInTheDialog_data() {
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("sent");
    QTest::newRow("the offered certificate") << true << u"Glintpage Test User"_s;
    QTest::newRow("none") << false << QString();
}

void TestBrowserHost::clientCertificateChosenInTheDialog() {
    QFETCH(bool, choose);
    QFETCH(QString, sent);
    TTlsServer site;
    site.askClientCertificate();
    QVERIFY(site.listen());
    QSignalSpy served(&site, &TTlsServer::requestServed);
    w->engine.LoadURL(site.site() + u"/private"_s);
    auto *dialog = waitForChild<TCertificateDialog>(w->form.get());
    QVERIFY2(dialog, "no certificate was offered: is the NSS database of the test's HOME read?");
    QCOMPARE(dialog->list()->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = dialog->list()->topLevelItem(0);
    QCOMPARE(row->text(0), u"Glintpage Test User (Glintpage Tests)"_s);
    QCOMPARE(row->text(1), u"Glintpage Test CA"_s);
    QVERIFY(row->text(2).startsWith(u"21"_s));
    // The dialog's own buttons.
    for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons()) {
        if (button->text() == (choose ? u"OK"_s : u"None"_s))
            button->click();
    }
    QVERIFY(served.wait(kHungMs));
    QCOMPARE(site.requests.last().clientName, sent);
}

void TestBrowserHost::clientCertificateDuringARunIsNone() {
    TTlsServer site;
    site.askClientCertificate();
    QVERIFY(site.listen());
    QSignalSpy asked(&w->engine, &TBrowserEngine::ClientCertificateRequested);
    QVERIFY(runList(*w, {site.site() + u"/private"_s}));
    // The request for a certificate reaches the window once and is answered without a dialog. The
    // server still serves the page, only with no client name.
    QCOMPARE(asked.size(), 1);
    QVERIFY(!w->form->findChild<TCertificateDialog *>());
    QVERIFY(!site.requests.isEmpty());
    QCOMPARE(site.requests.last().clientName, QString());
}

void TestBrowserHost::popupsOpenInWindowsOfTheirOwnUpToTwenty() {
    server.setPage("/child", "<html><head><title>Child</title></head><body>child</body></html>");
    server.setPage("/flood", "<html><head><title>Flood</title></head><body><script>"
                             "let refused = 0;"
                             "for (let i = 0; i < 100; ++i) refused += window.open('/child') === null;"
                             "document.title = 'refused ' + refused;"
                             "</script></body></html>");
    QSignalSpy asked(&w->engine, &TBrowserEngine::PopupRequested);
    QSignalSpy titles(&w->engine, &TBrowserEngine::TitleChange);
    QVERIFY(loadAndWait(*w, server.url(u"/flood"_s)));
    QVERIFY(QTest::qWaitFor([&] { return !titles.isEmpty() && titles.last().at(0) != u"Flood"_s; }, kHungMs));
    const int refused = titles.last().at(0).toString().section(u' ', 1).toInt();
    // Every call is either refused at once, with null, or asked for a window;
    // how many reach the asking before the twentieth window is made is the engine's.
    QVERIFY(QTest::qWaitFor([&] { return refused + asked.size() == 100; }, kHungMs));
    QVERIFY2(refused >= 1, qPrintable(titles.last().at(0).toString()));
    TPopupWindows *popups = w->form->popupWindows();
    QCOMPARE(popups->count(), TPopupWindows::kMaxPopups);
    // Those beyond twenty are refused, and the user told once.
    const QString said =
        u"20 pop-up windows are open: the page's next pop-up windows are refused until one is closed."_s;
    const auto timesSaid = [&] {
        int n = 0;
        for (const TMessageLog::TMessage &message : w->form->messageLog()->messages())
            n += message.text == said;
        return n;
    };
    QCOMPARE(w->form->StatusPanel2->text(), said);
    QCOMPARE(timesSaid(), 1);
    QList<QWidget *> windows;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != w->form.get() && top->isVisible() && viewIn(top))
            windows.append(top);
    }
    QCOMPARE(windows.size(), 20);
    QTRY_COMPARE(windows.first()->windowTitle(), u"Child"_s);
    // With twenty open the page's window.open gives null, as a blocked pop-up's does.
    const auto openFromPage = [&] {
        QSignalSpy opened(&w->engine, &TBrowserEngine::TitleChange);
        w->engine.ExecuteJavaScript(u"document.title = 'open:' + (window.open('/child') === null)"_s);
        return opened.wait(kHungMs) ? opened.last().at(0).toString() : QString();
    };
    QCOMPARE(openFromPage(), u"open:true"_s);
    QCOMPARE(timesSaid(), 1);
    QCOMPARE(windows.first()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    // A closed pop-up frees its page and its place.
    QPointer<QWebEnginePage> page = viewIn(windows.first())->page();
    windows.first()->close();
    QTRY_VERIFY(!page);
    QCOMPARE(popups->count(), 19);
    // A place is free again: the next one opens.
    QCOMPARE(openFromPage(), u"open:false"_s);
    QTRY_COMPARE(popups->count(), 20);
    // The limit reached anew is said anew.
    QTRY_COMPARE(timesSaid(), 2);
}

void TestBrowserHost::popupContextMenuOpensADevToolsWindow() {
    server.setPage("/child", "<html><head><title>Child</title></head><body>child</body></html>");
    QSignalSpy titles(&w->engine, &TBrowserEngine::PopupTitleChange);
    w->engine.ExecuteJavaScript(u"window.open('"_s + server.url(u"/child"_s) + u"')"_s);
    QVERIFY(QTest::qWaitFor([&] { return !titles.isEmpty() && titles.last().at(1).toString() == u"Child"_s; },
                            kHungMs));
    auto *host = titles.last().at(0).value<QWidget *>();
    QVERIFY(host);
    // A pop-up whose page has loaded takes the keyboard.
    QTRY_COMPARE(QApplication::activeWindow(), host);
    QMenu *menu = rightClick(viewIn(host));
    QVERIFY(menu);
    const QStringList items = captions(menu);
    QCOMPARE(items.last(), u"Show DevTools"_s);
    QVERIFY(!items.contains(u"Mute audio"_s));
    QVERIFY(items.size() > 1 && items.at(items.size() - 2) != u"-"_s);
    itemOf(menu, u"Show DevTools"_s)->trigger();
    menu->close();
    QWidget *tools = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (QWidget *child : host->findChildren<QWidget *>()) {
                if (child->isWindow() && child->windowTitle() == u"DevTools"_s)
                    tools = child;
            }
            return tools && tools->isVisible();
        },
        10000));
    QVERIFY(viewIn(tools));
    QTRY_COMPARE_WITH_TIMEOUT(viewIn(tools)->url().scheme(), u"devtools"_s, kHungMs);
}

void TestBrowserHost::pageDialogsNeverBlockARun() {
    // Each of the three dialogs stops the script until it is answered, and the answers of the last
    // two are written into the page. The saved file can then show what the page was told.
    server.setPage("/dialogs", "<html><head><title>Dialogs</title></head><body><p id=r></p><script>"
                               "alert('hello');"
                               "document.getElementById('r').textContent = 'confirm=' + confirm('sure?') +"
                               " ' prompt=' + prompt('name?', 'x');"
                               "</script></body></html>");
    QSignalSpy answered(&w->engine, &TBrowserEngine::JavaScriptDialogAnswered);
    QVERIFY(runList(*w, {server.url(u"/dialogs"_s)}));
    QCOMPARE(answered.size(), 3);
    QCOMPARE(answered.first().at(0).toString(), u"The page's alert \"hello\" was answered with OK"_s);
    // The confirm was answered with no and the prompt was cancelled, giving null although 'x' was
    // offered as its default. The file is named after the page's title.
    QVERIFY(readAll(w->out(u"Dialogs.html"_s)).contains("confirm=false prompt=null"));
    QVERIFY(!w->form->findChild<QMessageBox *>());
}

void TestBrowserHost::closingEndsWithPopupsAndDevToolsOpen() {
    server.setPage("/child", "<html><head><title>Child</title></head><body>child</body></html>");
    QSignalSpy loaded(&w->engine, &TBrowserEngine::PopupLoaded);
    w->engine.ExecuteJavaScript(u"window.open('"_s + server.url(u"/child"_s) + u"')"_s);
    QVERIFY(loaded.wait(kHungMs));
    w->form->DevTools1->trigger();
    auto *host = loaded.first().at(0).value<QWidget *>();
    QPointer<QWidget> popup = host;
    QSignalSpy closed(w->form.get(), &TAppForm::FormClosed);
    w->form->close();
    QVERIFY(closed.wait(10000));
    QVERIFY(!popup);
    QVERIFY(w->form->canClose());
}

void TestBrowserHost::downloadWholeBeforeTheDialogIsAnswered_data() {
    // existing is a file put into Documents beforehand, and chosen the name typed into the dialog,
    // where empty means that the proposed one is kept. replace is the answer to the question about
    // overwriting and only matters when that question comes.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("proposedName");
    // Saved under the proposed name: the download's own file, nothing to ask.
    QTest::newRow("proposed name") << QString() << QString() << false << u"report.bin"_s;
    // Another file of that name in the chosen place: asked, and replaced on Yes.
    QTest::newRow("another file, replaced") << u"other.bin"_s << u"other.bin"_s << true << u"report.bin"_s;
    QTest::newRow("another file, kept") << u"other.bin"_s << u"other.bin"_s << false << u"report.bin"_s;
    // A file of the suggested name is there before: the download takes the next free name.
    QTest::newRow("name taken before") << u"report.bin"_s << QString() << false << u"report (2).bin"_s;
}

void TestBrowserHost::downloadWholeBeforeTheDialogIsAnswered() {
    QFETCH(QString, existing);
    QFETCH(QString, chosen);
    QFETCH(bool, replace);
    QFETCH(QString, proposedName);
    const QString documents = w->dir.filePath(u"Documents"_s);
    QVERIFY(QDir().mkpath(documents));
    if (!existing.isEmpty())
        QVERIFY(writeAll(QDir(documents).filePath(existing), "already here"));
    QByteArray bytes(3 * 1024 * 1024, 'x');
    server.setDownload("/file", "report.bin", bytes, true);
    w->form->AllowDownloads1->trigger();
    w->engine.LoadURL(server.url(u"/file"_s));
    auto *dialog = waitForChild<QFileDialog>(w->form.get());
    QVERIFY(dialog);
    const QString proposed = QDir(documents).filePath(proposedName);
    QCOMPARE(dialog->selectedFiles().value(0), proposed);
    // The whole file is on disk before the user answers.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(proposed).size() == bytes.size(), kHungMs);
    const QString target = chosen.isEmpty() ? proposed : QDir(documents).filePath(chosen);
    save(dialog, target);
    if (chosen.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(w->form->StatusPanel2->text(), target + u" completed"_s, kHungMs);
        QVERIFY(!w->form->findChild<QMessageBox *>());
    } else {
        auto *question = waitForChild<QMessageBox>(w->form.get());
        QVERIFY(question);
        QCOMPARE(question->text(), chosen + u" already exists.\nDo you want to replace it?"_s);
        QVERIFY(question->width() >= question->fontMetrics().horizontalAdvance(question->windowTitle()));
        question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        if (replace) {
            QTRY_COMPARE_WITH_TIMEOUT(w->form->StatusPanel2->text(), target + u" completed"_s, kHungMs);
        } else {
            // No goes back to the save dialog; cancelled there, nothing of the download stays.
            auto *again = waitForChild<QFileDialog>(w->form.get());
            QVERIFY(again);
            again->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            QTRY_VERIFY_WITH_TIMEOUT(w->form->StatusPanel2->text().endsWith(u" canceled"_s), kHungMs);
            QTRY_VERIFY(!QFileInfo::exists(proposed));
        }
    }
    if (replace || chosen.isEmpty())
        QCOMPARE(readAll(target), bytes);
    // What was there before is left as it was, unless the user chose to replace it.
    if (!existing.isEmpty() && !replace)
        QCOMPARE(readAll(QDir(documents).filePath(existing)), QByteArray("already here"));
}

void TestBrowserHost::messagesAreShownWholeAndKept() {
    // Each message comes as a user meets one: a download refused while downloads are off.
    const auto refuseDownload = [&](const QByteArray &name) {
        server.setDownload("/" + name, name, QByteArray(5000, 'x'), true);
        QSignalSpy asked(&w->engine, &TBrowserEngine::DownloadRequested);
        w->engine.LoadURL(server.url(u"/"_s + QString::fromUtf8(name)));
        return asked.wait(kHungMs);
    };
    const QByteArray name = "a-report-with-a-very-long-name-" + QByteArray(80, 'n') + "-end.bin";
    QVERIFY(refuseDownload(name));
    TStatusPanel *panel = w->form->StatusPanel2;
    const QString whole = panel->text();
    QVERIFY2(whole.contains(QString::fromUtf8(name)) && whole.endsWith(u"turns them on)."_s),
             qPrintable(whole));
    // Outside a run the messages have the bar beside the load state.
    QCOMPARE(w->form->StatusPanel1->width(), 0);
    QVERIFY(panel->width() > w->form->width() - 200);
    // Cut in the middle: its start and its end still read; the whole in the tooltip.
    const QString shown = panel->shownText();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.startsWith(u"The download of"_s));
    QVERIFY(shown.endsWith(u"turns them on)."_s));
    QCOMPARE(panel->toolTip(), whole);

    // Later messages replace it in the panel; Help > Messages keeps them all, with their times.
    QVERIFY(refuseDownload("later.bin"));
    const QString later = panel->text();
    QVERIFY2(later.startsWith(u"The download of \"later.bin\""_s), qPrintable(later));
    w->form->Messages1->trigger();
    auto *messages = waitForChild<QDialog>(w->form.get());
    QVERIFY(messages);
    QCOMPARE(messages->objectName(), u"Messages"_s);
    auto *text = messages->findChild<QPlainTextEdit *>();
    QVERIFY(text && text->isReadOnly());
    const QStringList lines = text->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 2);
    const QRegularExpression timed(u"^\\d\\d:\\d\\d:\\d\\d  (.*)$"_s);
    QCOMPARE(timed.match(lines.at(0)).captured(1), whole);
    QCOMPARE(timed.match(lines.at(1)).captured(1), later);
    // One that comes while the window is open is added to it; Copy All copies them.
    QVERIFY(refuseDownload("third.bin"));
    QVERIFY(text->toPlainText().endsWith(u"  "_s + panel->text()));
    QVERIFY(panel->text().contains(u"\"third.bin\""_s));
    QPushButton *copy = nullptr;
    for (QPushButton *button : messages->findChildren<QPushButton *>()) {
        if (button->text() == u"Copy All"_s)
            copy = button;
    }
    QVERIFY(copy);
    copy->click();
    QCOMPARE(QApplication::clipboard()->text(), text->toPlainText());
    messages->close();
}

void TestBrowserHost::popupTakesThePlaceItAsksFor_data() {
    // An invalid size, as the default QSize() is, marks the row where no exact size is expected
    // and the limits of the screen count instead.
    QTest::addColumn<QString>("features");
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << u"width=300,height=200,left=40,top=50"_s << QSize(300, 200);
    // More than the screen: kept on it.
    QTest::newRow("larger than the screen") << u"width=9000,height=9000"_s << QSize();
}

void TestBrowserHost::popupTakesThePlaceItAsksFor() {
    QFETCH(QString, features);
    QFETCH(QSize, size);
    // A page that takes its time and has no title: the window shows its address meanwhile.
    server.setPage("/untitled", "<html><body>no title here</body></html>");
    QSignalSpy loaded(&w->engine, &TBrowserEngine::PopupLoaded);
    w->engine.ExecuteJavaScript(u"window.open('"_s + server.url(u"/untitled"_s) + u"', 'small', '"_s +
                                features + u"')"_s);
    QVERIFY(loaded.wait(kHungMs));
    auto *host = loaded.first().at(0).value<QWidget *>();
    const QRect screen = host->screen()->availableGeometry();
    if (size.isValid()) {
        QTRY_COMPARE(host->geometry().size(), size);
        QCOMPARE(host->geometry().topLeft(), screen.topLeft() + QPoint(40, 50));
    } else {
        QTRY_VERIFY(host->geometry().width() == screen.width());
        QVERIFY(screen.contains(host->geometry()));
    }
    QVERIFY2(host->windowTitle().contains(u"/untitled"_s), qPrintable(host->windowTitle()));
    host->close();
}

void TestBrowserHost::pageDialogsAreWideEnoughForTheirTitles_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("alert") << u"alert('x')"_s;
    QTest::newRow("confirm") << u"confirm('?')"_s;
}

void TestBrowserHost::pageDialogsAreWideEnoughForTheirTitles() {
    QFETCH(QString, call);
    server.setPage("/plain", "<html><head><title>Plain</title></head><body>plain</body></html>");
    QVERIFY(loadAndWait(*w, server.url(u"/plain"_s)));
    // The page's dialog runs its own loop until answered: it is looked at and
    // answered from a timer, which runs inside that loop.
    QString title;
    int width = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        title = box->windowTitle();
        width = box->width();
        answer.stop();
        box->buttons().first()->click();
    });
    answer.start(50);
    w->engine.ExecuteJavaScript(call);
    QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), kHungMs);
    // The title, "JavaScript Alert - http://127.0.0.1:port", fits beside a title bar's buttons.
    QVERIFY(title.startsWith(u"JavaScript "_s));
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(title);
    QVERIFY2(width >= needed + 100, qPrintable(u"%1 < %2"_s.arg(width).arg(needed)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestBrowserHost::darkThemeBrowserAreaBeforeTheFirstPage() {
    // A window of its own, made with the dark theme chosen.
    w.reset();
    const QPalette palette = QApplication::palette();
    const QString style = QApplication::style()->name();
    TEngineWindow dark("[Settings]\nVCL=Dark\n");
    QSignalSpy created(&dark.engine, &TBrowserEngine::AfterCreated);
    QVERIFY(dark.engine.Initialized() || created.wait(kHungMs));
    const QColor base = QApplication::palette().color(QPalette::Base);
    QVERIFY(base.lightness() < 100);
    // The area and the page the browser shows before any load are both the theme's page colour.
    QWidget *area = dark.form->CEFWindowParent1;
    const auto centre = [&] {
        const QImage shot = area->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    QTRY_COMPARE_WITH_TIMEOUT(centre(), base, kHungMs);
    // A page is white beneath as ever.
    server.setPage("/plain", "<html><body></body></html>");
    QVERIFY(loadAndWait(dark, server.url(u"/plain"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(centre(), QColor(Qt::white), kHungMs);
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
}

void TestBrowserHost::accessibleWindowsAreTheVisibleOnes() {
    server.setPage("/child", "<html><head><title>Child</title></head><body>child</body></html>");
    QVERIFY(loadAndWait(*w, server.url(u"/child"_s)));
    QSignalSpy loaded(&w->engine, &TBrowserEngine::PopupLoaded);
    w->engine.ExecuteJavaScript(u"window.open('/child')"_s);
    QVERIFY(loaded.wait(kHungMs));
    // What a screen reader lists as the program's windows.
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    QStringList names;
    QStringList windows;
    for (int i = 0; i < application->childCount(); ++i) {
        if (QAccessibleInterface *child = application->child(i)) {
            names.append(child->text(QAccessible::Name));
            if (child->role() == QAccessible::Window)
                windows.append(child->text(QAccessible::Name));
        }
    }
    // Each a window (a frame to a screen reader), not a filler.
    QVERIFY2(windows.contains(w->form->windowTitle()), qPrintable(windows.join(u'|')));
    QVERIFY2(windows.contains(u"Child"_s), qPrintable(windows.join(u'|')));
    QVERIFY2(!names.contains(u"Offscreen"_s), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(w->form->windowTitle()), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(u"Child"_s), qPrintable(names.join(u'|')));
}

// The engine reads the user's NSS database and camera devices when it starts,
// so both are made before: a database in a HOME of the test's own holding the
// test authority (trusted for servers) and the client certificate, and the
// engine's fake capture devices. The window is shown on a display of the
// test's own, where someone could answer its questions.
int main(int argc, char **argv) {
    // The folder is deleted when main() returns, so the database lasts as long as the tests and
    // leaves nothing behind.
    QTemporaryDir home;
    const QString database = home.filePath(u".pki/nssdb"_s);
    // certutil makes its database files in a folder that is already there, so the folder comes
    // first.
    QDir().mkpath(database);
    // False covers a program that is not installed, one that takes over 30 seconds and one that
    // ends with an error. The calls below are joined with ||, so the first that fails stops the
    // rest.
    const auto tool = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    // The prefix selects the SQLite form of the NSS database. All three commands must name it the
    // same way, or they would work on different files.
    const QString sql = u"sql:"_s + database;
    if (!tool(u"certutil"_s, {u"-N"_s, u"-d"_s, sql, u"--empty-password"_s}) ||
        !tool(u"certutil"_s, {u"-A"_s, u"-d"_s, sql, u"-n"_s, u"Glintpage Test CA"_s, u"-t"_s, u"C,,"_s,
                              u"-i"_s, TTlsServer::caFile()}) ||
        !tool(u"pk12util"_s,
              {u"-d"_s, sql, u"-i"_s, TTlsServer::fixture(u"client.p12"_s), u"-W"_s, QString()})) {
        qCritical("the NSS database could not be made (libnss3-tools)");
        return 1;
    }
    // Stays in scope until the tests have returned, so the display outlives the windows shown on
    // it.
    TXvfb display;
    if (!display.start()) {
        qCritical("no virtual X display could be started (xvfb)");
        return 1;
    }
    // The tools above were given the database's path and did not need HOME. From here on it points
    // the engine to that database, and it has to be set before the engine starts.
    qputenv("HOME", home.path().toUtf8());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
    return RunEngineTest<TestBrowserHost>(argc, argv);
}

#include "tst_browserhost.moc"
