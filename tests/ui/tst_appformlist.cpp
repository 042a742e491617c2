// The main window's list commands, address box, theme commands and reset,
// driven through the real widgets with a fake engine.

#include "app/settingsstore.h"
#include "testfiles.h"
#include "tfakeengine.h"
#include "ui/darkmode.h"
#include "ui/tappform.h"
#include "ui/tbrowserhost.h"
#include "ui/tlistcommands.h"
#include "urllist/tformaddurl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives a real TAppForm through its actions, buttons, keys and drag events, then compares the
// list, the clipboard, the engine's recorded loads, the settings file and the number of restarts.
// Each test builds its own TWindow, which sets up a temporary folder, a fake engine and a form
// with an emptied list. Message boxes are answered by a TBoxAnswer, which has to exist before the
// action that raises the box. The clipboard, the icon theme and DarkTheme belong to the whole
// process, so a test sets what it depends on and puts the icon theme back.
QStringList entries(const QListWidget *list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all.append(list->item(i)->text());
    return all;
}

// Drops files on the window as a file manager does: the drag enters, then drops.
void dropFiles(QWidget *window, const QStringList &paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The events hold only a pointer to the MIME data, so it must live until both have been
    // delivered. sendEvent delivers synchronously, and a caller can compare the list as soon as
    // dropFiles returns.
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

// Members are destroyed in reverse order, so the form goes before the engine it uses and before
// the folder it keeps its settings in. Keep the form declared after both.
struct TWindow {
    QTemporaryDir dir;
    TFakeEngine engine;
    std::unique_ptr<TAppForm> form;
    // Restarts asked for: the program is not started again in a test.
    int restarts = 0;

    // The settings text has to be on disk before the form is built. With empty settings no file is
    // written, and the form starts as on a first run.
    explicit TWindow(const QByteArray &settings = QByteArray()) {
        if (!settings.isEmpty())
            writeAll(dir.filePath(u"settings.ini"_s), settings);
        // This is a global, not part of the window. Setting it before each form keeps a case that
        // ended dark from changing what the next one starts with.
        DarkTheme = false;
        // The callback only counts, and it captures this, so a TWindow must stay where it was
        // constructed.
        form = std::make_unique<TAppForm>(folders(), &engine, 1, [this] { ++restarts; });
        // A new form comes with one sample entry, as restartBringsTheListBack shows. Without
        // clearing it, every expected list would need that entry in front.
        form->ListBox1->clear();
        // The browser exists, as it does once the window has been shown.
        engine.CreateBrowser(form->CEFWindowParent1);
    }
    // Settings, application data and desktop all lie under the temporary folder. The paths are the
    // same on every call, so a second form built from them finds what the first one left behind.
    TFolders folders() const {
        TFolders folders;
        folders.exeFile = QStringLiteral(GLINTPAGE_EXE);
        folders.exeFolder = dir.path();
        folders.appDataRoot = dir.filePath(u"config"_s);
        folders.desktop = dir.filePath(u"Desktop"_s);
        return folders;
    }
    // Shows the window, makes it the active one and gives the widget the focus.
    bool showFocused(QWidget *widget) {
        // A widget has the focus only in the active window, so activation must come first. Both
        // waits give up after a timeout and return false, which is why callers wrap the call in
        // QVERIFY.
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }
};

} // namespace

class TestAppFormList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadAppendsLines();
    void fileDialogsDoNotBlockTheWindow();
    void unreadableListShowsErrorAndKeepsList();
    void clipboardCommands();
    void listKeysDoWhatTheMenuDoes();
    void popupMenuUsesTheDesktopsEditIcons_data();
    void popupMenuUsesTheDesktopsEditIcons();
    void dropsReadEachFileUntilOneFails();
    void addressBox();
    void addUrlListAppends();
    void themeCommands_data();
    void themeCommands();
    void restartBringsTheListBack();
    void resetToDefaults();
};

// Three entries come from "a\r\n\r\nb\r\n": a, an empty one for the blank line, and b. The last CR
// LF ends b and adds nothing. The second load puts the same three after the first, so duplicates
// are kept.
void TestAppFormList::loadAppendsLines() {
    TWindow w;
    const QString list = w.dir.filePath(u"list.txt"_s);
    QVERIFY(writeAll(list, "a\r\n\r\nb\r\n"));
    w.form->listCommands()->ListeYukle(list);
    w.form->listCommands()->ListeYukle(list);
    QCOMPARE(entries(w.form->ListBox1), (QStringList{u"a"_s, QString(), u"b"_s, u"a"_s, QString(), u"b"_s}));
}

void TestAppFormList::fileDialogsDoNotBlockTheWindow() {
    TWindow w;
    const QString list = w.dir.filePath(u"list.txt"_s);
    QVERIFY(writeAll(list, "a\r\nb\r\n"));
    w.form->show();
    // The button returns at once; the dialog answers later through its signal.
    w.form->ButtonLoad->click();
    // The dialog is looked up by object name right after the click, with no event loop run in
    // between, so it must already exist when click() returns.
    auto *open = w.form->findChild<QFileDialog *>(u"OpenDialog2"_s);
    QVERIFY(open);
    QVERIFY(open->isVisible());
    open->selectFile(list);
    // QFileDialog declares accept() protected while QDialog has it public. The cast gets past the
    // access check, and the virtual call still runs the file dialog's own version, which takes the
    // selected file.
    static_cast<QDialog *>(open)->accept();
    QCOMPARE(entries(w.form->ListBox1), (QStringList{u"a"_s, u"b"_s}));
    const QString saved = w.dir.filePath(u"saved.txt"_s);
    w.form->ButtonSave->click();
    auto *save = w.form->findChild<QFileDialog *>(u"SaveDialog2"_s);
    QVERIFY(save);
    save->selectFile(saved);
    static_cast<QDialog *>(save)->accept();
    // Saving ends each entry with CR LF, the last one included, so the saved bytes equal the file
    // that was loaded.
    QCOMPARE(readAll(saved), QByteArray("a\r\nb\r\n"));
}

void TestAppFormList::unreadableListShowsErrorAndKeepsList() {
    TWindow w;
    w.form->listCommands()->AppendEntries({u"kept"_s});
    // The answer must be in place before the drop: the error box opens while the drop event is
    // still being handled.
    TBoxAnswer answer(u"OK"_s);
    dropFiles(w.form.get(), {w.dir.filePath(u"missing.txt"_s)});
    QCOMPARE(answer.texts.size(), 1);
    QVERIFY2(answer.texts.first().contains(u"missing.txt"_s), qPrintable(answer.texts.first()));
    QCOMPARE(entries(w.form->ListBox1), QStringList{u"kept"_s});
    // A folder fails like a file that cannot be opened.
    dropFiles(w.form.get(), {w.dir.path()});
    // The texts add up over the life of the answer, so two means that the folder raised exactly
    // one more box.
    QCOMPARE(answer.texts.size(), 2);
    QCOMPARE(entries(w.form->ListBox1), QStringList{u"kept"_s});
}

void TestAppFormList::clipboardCommands() {
    TWindow w;
    w.form->listCommands()->AppendEntries({u"a"_s, u"b"_s, u"c"_s});
    // A known text goes in first, so that the next check can tell a Cut with nothing selected,
    // which must leave the clipboard alone, from one that empties it.
    QGuiApplication::clipboard()->setText(u"unchanged"_s);
    w.form->Cut1->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"unchanged"_s);
    w.form->ListBox1->item(0)->setSelected(true);
    w.form->ListBox1->item(2)->setSelected(true);
    w.form->Copy1->trigger();
    // Rows 0 and 2 are selected, so b is skipped, and CR LF follows the last entry as well.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a\r\nc\r\n"_s);
    w.form->Cut1->trigger();
    QCOMPARE(entries(w.form->ListBox1), QStringList{u"b"_s});
    // The text mixes LF and CR LF on purpose. Both end a line, and the blank line between y and z
    // becomes an empty entry, so four entries follow b.
    QGuiApplication::clipboard()->setText(u"x\ny\r\n\r\nz"_s);
    w.form->Paste1->trigger();
    QCOMPARE(entries(w.form->ListBox1), (QStringList{u"b"_s, u"x"_s, u"y"_s, QString(), u"z"_s}));
    w.form->ListBox1->selectAll();
    w.form->Cut1->trigger();
    QCOMPARE(w.form->ListBox1->count(), 0);
    // The list is empty here, so there is no entry to browse and the engine must not be asked to
    // load anything.
    w.form->BrowseURL1->trigger();
    QVERIFY(w.engine.loads.isEmpty());
    w.form->listCommands()->AppendEntries({u"https://a.test/"_s});
    w.form->ListBox1->setCurrentRow(0);
    w.form->BrowseURL1->trigger();
    QCOMPARE(w.engine.loads, QStringList{u"https://a.test/"_s});
}

void TestAppFormList::listKeysDoWhatTheMenuDoes() {
    TWindow w;
    w.form->listCommands()->AppendEntries({u"a"_s, u"b"_s, u"c"_s});
    // Without the focus, focusWidget() could be null or another widget, and the keys below would
    // miss the list.
    QVERIFY(w.showFocused(w.form->ListBox1));
    w.form->ListBox1->item(0)->setSelected(true);
    w.form->ListBox1->item(2)->setSelected(true);
    // Every selected entry, CR LF after each, as the menu's Copy puts them.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a\r\nc\r\n"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(entries(w.form->ListBox1), QStringList{u"b"_s});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // Cut left "a\r\nc\r\n" on the clipboard. Pasting it gives a and c after b, and the final CR
    // LF adds no empty entry.
    QCOMPARE(entries(w.form->ListBox1), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    // Delete removes every selected row, so the selection is first reduced to row 1: b, a, c
    // becomes b, c.
    w.form->ListBox1->clearSelection();
    w.form->ListBox1->item(1)->setSelected(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(entries(w.form->ListBox1), (QStringList{u"b"_s, u"c"_s}));
}

void TestAppFormList::popupMenuUsesTheDesktopsEditIcons_data() {
    QTest::addColumn<bool>("themeHasThem");
    QTest::newRow("a theme with edit icons") << true;
    QTest::newRow("no icon theme") << false;
}

void TestAppFormList::popupMenuUsesTheDesktopsEditIcons() {
    QFETCH(bool, themeHasThem);
    // A desktop icon theme of four icons, or of none.
    QTemporaryDir themes;
    QVERIFY(QDir().mkpath(themes.filePath(u"desk/16"_s)));
    QVERIFY(writeAll(themes.filePath(u"desk/index.theme"_s),
                     "[Icon Theme]\nName=desk\nDirectories=16\n\n[16]\nSize=16\nType=Fixed\n"));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    if (themeHasThem) {
        for (const char *name : {"edit-cut", "edit-copy", "edit-paste", "edit-delete"})
            QVERIFY(picture.save(themes.filePath(u"desk/16/%1.png"_s.arg(QLatin1String(name)))));
    }
    // Search path and theme name are process-wide. They are saved here and restored before the
    // first check below, because a failing QCOMPARE returns from the function at once and would
    // leave the test theme to later tests.
    const QStringList savedPaths = QIcon::themeSearchPaths();
    const QString savedTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(u"desk"_s);
    TWindow w;
    // Theme icons are looked up when drawn: read while the theme is in force.
    QHash<QString, QString> names;
    QHash<QString, QImage> drawn;
    for (const QAction *item : w.form->PopupMenu1->actions()) {
        // An item without an icon is recorded as "(none)", which keeps it apart from one whose
        // icon is drawn but carries no theme name.
        names.insert(item->text(), item->icon().isNull() ? u"(none)"_s : item->icon().name());
        drawn.insert(item->text(),
                     item->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    QIcon::setThemeSearchPaths(savedPaths);
    QIcon::setThemeName(savedTheme);
    const QStringList edits{u"Cut"_s, u"Copy"_s, u"Paste"_s, u"Delete"_s};
    QSet<size_t> drawings;
    for (const QString &caption : edits) {
        // With the theme, Cut must have the icon "edit-cut". Without it the name must be empty but
        // not "(none)", so the item still has an icon of its own.
        QCOMPARE(names.value(caption), themeHasThem ? u"edit-"_s + caption.toLower() : QString());
        // Something is drawn, and each item has a picture of its own.
        const QImage image = drawn.value(caption);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        }
        QVERIFY2(opaque > 10, qPrintable(caption));
        drawings.insert(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
    }
    // The theme's four files hold the same red square, so they hash to one drawing. The built-in
    // icons must differ from each other, which gives four.
    QCOMPARE(drawings.size(), themeHasThem ? 1 : 4);
    QCOMPARE(names.value(u"Browse URL"_s), u"(none)"_s);
}

void TestAppFormList::dropsReadEachFileUntilOneFails() {
    TWindow w;
    QVERIFY(writeAll(w.dir.filePath(u"one.txt"_s), "1a\n1b\n"));
    QVERIFY(writeAll(w.dir.filePath(u"page.html"_s), "<html>\n</html>\n"));
    QVERIFY(writeAll(w.dir.filePath(u"three.txt"_s), "3\n"));
    TBoxAnswer answer(u"OK"_s);
    dropFiles(w.form.get(), {w.dir.filePath(u"one.txt"_s), w.dir.filePath(u"page.html"_s),
                             w.dir.filePath(u"missing.txt"_s), w.dir.filePath(u"three.txt"_s)});
    // one.txt and page.html are read line by line, HTML included. missing.txt raises the single
    // box and ends the drop, so the "3" of three.txt never arrives.
    QCOMPARE(entries(w.form->ListBox1), (QStringList{u"1a"_s, u"1b"_s, u"<html>"_s, u"</html>"_s}));
    QCOMPARE(answer.texts.size(), 1);
}

void TestAppFormList::addressBox() {
    TWindow w;
    w.form->browserHost()->AddToAddressHistory(u"https://Example.com/"_s);
    w.form->browserHost()->AddToAddressHistory(u"https://example.com/"_s);
    w.form->browserHost()->AddToAddressHistory(u"https://other.test/"_s);
    // Example.com and example.com differ only in case and count as one address, so three additions
    // leave two rows. The latest addition is the text shown.
    QCOMPARE(w.form->URLCbx->count(), 2);
    QCOMPARE(w.form->URLCbx->currentText(), u"https://other.test/"_s);
    w.form->URLCbx->setEditText(u"typed.test/page"_s);
    // The key goes where a real key press goes: to the widget with the focus.
    QVERIFY(w.showFocused(w.form->URLCbx));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.engine.loads, QStringList{u"typed.test/page"_s});
    // The keypad's Enter is a different key code from Return and must work too. The same address
    // is loaded again, not skipped as already shown.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(w.engine.loads, (QStringList{u"typed.test/page"_s, u"typed.test/page"_s}));
}

void TestAppFormList::addUrlListAppends() {
    TWindow w;
    w.form->listCommands()->AppendEntries({u"first"_s});
    w.form->Button4->click();
    auto *window = w.form->findChild<TFormAddUrl *>();
    QVERIFY(window);
    QVERIFY(!window->isModal());
    window->Memo1->setPlainText(u"see http://example.org/a and example.net/b\nc.example.com/"_s);
    window->BitBtn1->click();
    QCOMPARE(entries(w.form->ListBox1),
             (QStringList{u"first"_s, u"http://example.org/a"_s, u"https://c.example.com/"_s}));
}

void TestAppFormList::themeCommands_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("storedAfter");
    QTest::addColumn<bool>("restart");
    QTest::newRow("Light while light: nothing")
        << QByteArray("VCL=Auto\n") << u"Light"_s << u"Yes"_s << false << QByteArray("VCL=Auto") << false;
    QTest::newRow("Dark answered No")
        << QByteArray("VCL=Auto\n") << u"Dark"_s << u"No"_s << true << QByteArray("VCL=Auto") << false;
    QTest::newRow("Dark answered Yes")
        << QByteArray("VCL=Auto\n") << u"Dark"_s << u"Yes"_s << true << QByteArray("VCL=Dark") << true;
    // Unlike Light while light, choosing Automatic again asks and restarts although the stored
    // value stays VCL=Auto.
    QTest::newRow("Automatic again still asks")
        << QByteArray("VCL=Auto\n") << u"Automatic"_s << u"Yes"_s << true << QByteArray("VCL=Auto") << true;
    QTest::newRow("Dark while dark: nothing")
        << QByteArray("VCL=Dark\n") << u"Dark"_s << u"Yes"_s << false << QByteArray("VCL=Dark") << false;
}

void TestAppFormList::themeCommands() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(QByteArray, storedAfter);
    QFETCH(bool, restart);
    TWindow w("[Settings]\n" + stored);
    // Triggering a checkable action changes its check mark. The marks are read beforehand so that
    // a refused or needless command can be shown to have left them as they were.
    const bool checksBefore[] = {w.form->Automatic1->isChecked(), w.form->Dark1->isChecked(),
                                 w.form->Light1->isChecked()};
    TBoxAnswer box(answer);
    QAction *item = command == u"Dark"_s    ? w.form->Dark1
                    : command == u"Light"_s ? w.form->Light1
                                            : w.form->Automatic1;
    item->trigger();
    QCOMPARE(!box.texts.isEmpty(), asked);
    if (asked) {
        QCOMPARE(box.texts.first(), u"Confirmation|Restart Application?"_s);
        QCOMPARE(box.buttons.mid(0, 2), (QStringList{u"Yes"_s, u"No"_s}));
    }
    QVERIFY2(readAll(w.dir.filePath(u"settings.ini"_s)).contains(storedAfter),
             readAll(w.dir.filePath(u"settings.ini"_s)).constData());
    if (!restart) {
        QCOMPARE(w.form->Automatic1->isChecked(), checksBefore[0]);
        QCOMPARE(w.form->Dark1->isChecked(), checksBefore[1]);
        QCOMPARE(w.form->Light1->isChecked(), checksBefore[2]);
        QCOMPARE(w.restarts, 0);
    } else {
        QCOMPARE(item->isChecked(), true);
        QCOMPARE(w.restarts, 1);
    }
}

void TestAppFormList::restartBringsTheListBack() {
    // The space and the non-ASCII letters show whether the entries come through the restart
    // unchanged.
    const QStringList entries{u"https://a.test/"_s, u"file:///tmp/b c.html"_s, u"ünïcode.test"_s};
    TWindow w("[Settings]\nVCL=Auto\n");
    w.form->ListBox1->addItems(entries);
    TBoxAnswer yes(u"Yes"_s);
    w.form->Dark1->trigger();
    QCOMPARE(w.restarts, 1);
    // The first window has to end before the next is built on the same folder, as it would in a
    // real restart.
    w.form.reset();
    // The local list named entries hides the helper function of that name, so the rows are read by
    // a lambda here.
    const auto listOf = [](const TAppForm &form) {
        QStringList items;
        for (int i = 0; i < form.ListBox1->count(); ++i)
            items.append(form.ListBox1->item(i)->text());
        return items;
    };
    {
        TAppForm restarted(w.folders(), &w.engine, 1, [] {});
        QCOMPARE(listOf(restarted), entries);
    }
    // Only the restart that kept it: the next start has the sample entry again.
    TAppForm next(w.folders(), &w.engine, 1, [] {});
    QCOMPARE(listOf(next).size(), 1);
    QVERIFY(listOf(next).first().startsWith(u"qrc:"_s));
}

void TestAppFormList::resetToDefaults() {
    TWindow w("[Settings]\nDelay=9\n");
    {
        // The block ends the No answer before the Yes answer is made, so that only one of them is
        // there to answer a box.
        TBoxAnswer no(u"No"_s);
        w.form->ResettoDefaults1->trigger();
        QCOMPARE(no.texts.size(), 1);
    }
    QVERIFY(QFile::exists(w.dir.filePath(u"settings.ini"_s)));
    TBoxAnswer yes(u"Yes"_s);
    w.form->ResettoDefaults1->trigger();
    QCOMPARE(w.restarts, 1);
    // Nothing waiting to be written brings the file back, not even the window's end.
    QVERIFY(!QFile::exists(w.dir.filePath(u"settings.ini"_s)));
    w.form.reset();
    QVERIFY(!QFile::exists(w.dir.filePath(u"settings.ini"_s)));
}

QTEST_MAIN(TestAppFormList)
#include "tst_appformlist.moc"
