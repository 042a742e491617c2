/*
 * Keeps the URL list in the list widget itself, with no second copy: every command reads or
 * changes the widget's items directly. Additions from files, the clipboard and the Add URL List
 * window all pass through AppendEntries. File dialogs return at once and carry out their command
 * later, when the user has chosen. Dialog answers, keys and drops run inside RunGuarded, with the
 * window as the place to report to.
 */
#include "ui/tlistcommands.h"

#include "app/textcodec.h"
#include "capture/tbrowserengine.h"
#include "ui/guardedcall.h"
#include "urllist/listfile.h"
#include "urllist/tformaddurl.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

TListCommands::TListCommands(QListWidget *list, TBrowserEngine *engine,
                             std::function<QString(const QString &)> translate, QWidget *window)
    : QObject(window), ListBox1(list), FEngine(engine), FTranslate(std::move(translate)), FWindow(window) {
    // Lets eventFilter see key presses before the list handles them itself.
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BrowseUrl(); });
}

void TListCommands::ListeYukle(const QString &dosyaadi) {
    // The file is read whole before the list is touched, so a read that throws adds nothing.
    AppendEntries(ReadListFile(dosyaadi));
}

void TListCommands::AppendEntries(const QStringList &entries) {
    // One update of the list, however many entries arrive.
    ListBox1->setUpdatesEnabled(false);
    // Entries go to the end in the order given, and duplicates are kept.
    ListBox1->addItems(entries);
    ListBox1->setUpdatesEnabled(true);
}

void TListCommands::ReplaceEntries(const QStringList &entries) {
    ListBox1->clear();
    AppendEntries(entries);
}

QStringList TListCommands::entries() const {
    QStringList all;
    all.reserve(ListBox1->count());
    for (int i = 0; i < ListBox1->count(); ++i)
        all.append(ListBox1->item(i)->text());
    return all;
}

// Shared by the load, save and HTML commands, which differ in filter, mode and what they do with
// the chosen files.
void TListCommands::openFileDialog(const QString &name, const QString &filter, const QString &suffix,
                                   QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                   std::function<void(const QStringList &)> chosen) {
    // Window-modal and answered through its signal: no loop of its own runs
    // inside the command.
    auto *dialog = new QFileDialog(FWindow, QString(), QString(), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(name);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    // Added to a name typed without an extension: "list" becomes "list.txt" when the suffix is
    // txt.
    dialog->setDefaultSuffix(suffix);
    // The callback is moved into the connection because this function has returned long before the
    // user answers. It is never called with an empty list, so the callers may take the first file
    // unchecked.
    connect(dialog, &QFileDialog::filesSelected, this,
            [this, chosen = std::move(chosen)](const QStringList &files) {
                if (!files.isEmpty())
                    RunGuarded(FWindow, [&] { chosen(files); });
            });
    dialog->open();
}

void TListCommands::ButtonLoadClick() {
    openFileDialog(u"OpenDialog2"_s, u"Text Files (*.txt);;Any Files (*)"_s, u"txt"_s,
                   QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
                   [this](const QStringList &files) { ListeYukle(files.constFirst()); });
}

// The entries are gathered when the file name is chosen, not when the dialog opens.
void TListCommands::ButtonSaveClick() {
    openFileDialog(u"SaveDialog2"_s, u"Text File (*.txt)"_s, u"txt"_s, QFileDialog::AnyFile,
                   QFileDialog::AcceptSave,
                   [this](const QStringList &files) { WriteListFile(files.constFirst(), entries()); });
}

// The paths themselves become entries; unlike loading a list, the files are not read.
void TListCommands::AddHtmlFilesClick() {
    openFileDialog(u"OpenDialog1"_s, u"HTML Files (*.htm*)"_s, u"htm"_s, QFileDialog::ExistingFiles,
                   QFileDialog::AcceptOpen, [this](const QStringList &files) { AppendEntries(files); });
}

void TListCommands::AddUrlListClick() {
    // Not modal: the window stays open beside the list, and what it adds arrives through its
    // signal.
    auto *window = new TFormAddUrl(FTranslate, FWindow);
    connect(window, &TFormAddUrl::urlsAdded, this, &TListCommands::AppendEntries);
    window->show();
}

void TListCommands::BrowseUrl() {
    // The row is -1 when no entry is current, and currentItem() would then be null.
    if (ListBox1->currentRow() >= 0)
        FEngine->LoadURL(ListBox1->currentItem()->text());
}

void TListCommands::CopyEntries() {
    QString text;
    // Goes by row and not by the order of selection, so the copy keeps the list's order. Each
    // entry ends in a line break, the last one too: "a" and "b" give "a\r\nb\r\n".
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->isSelected())
            text += ListBox1->item(i)->text() + u"\r\n"_s;
    }
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TListCommands::CutEntries() {
    // Copied first, since deleting removes the very items the copy reads.
    CopyEntries();
    DeleteEntries();
}

void TListCommands::DeleteEntries() {
    ListBox1->setUpdatesEnabled(false);
    // From the end, because taking a row moves the later ones up. Going forward with rows 1 and 2
    // selected, removing row 1 would make the old row 2 the new row 1, and it would be skipped.
    for (int i = ListBox1->count() - 1; i >= 0; --i) {
        // takeItem only detaches the item and hands it over, so it must be deleted here.
        if (ListBox1->item(i)->isSelected())
            delete ListBox1->takeItem(i);
    }
    ListBox1->setUpdatesEnabled(true);
}

void TListCommands::PasteEntries() {
    // Pasted lines go to the end of the list, wherever the current entry is.
    AppendEntries(SplitLines(QGuiApplication::clipboard()->text()));
}

void TListCommands::DropFiles(const QList<QUrl> &urls) {
    // A file that fails ends the drop: the ones before it stay added, one error box is shown.
    RunGuarded(FWindow, [this, &urls] {
        for (const QUrl &url : urls)
            ListeYukle(url.isLocalFile() ? url.toLocalFile() : url.toString());
    });
}

bool TListCommands::eventFilter(QObject *watched, QEvent *event) {
    if (watched != ListBox1 || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The list's own copy takes the current entry only; these keys do what the menu does.
    const std::pair<QKeySequence::StandardKey, void (TListCommands::*)()> commands[] = {
        {QKeySequence::Delete, &TListCommands::DeleteEntries},
        {QKeySequence::Cut, &TListCommands::CutEntries},
        {QKeySequence::Copy, &TListCommands::CopyEntries},
        {QKeySequence::Paste, &TListCommands::PasteEntries},
    };
    for (const auto &[keys, command] : commands) {
        // Matched against the platform's own shortcuts, so alternative key combinations for the
        // same command work too.
        if (key->matches(keys)) {
            RunGuarded(FWindow, [this, command = command] { (this->*command)(); });
            // Consumed, or the list would handle the key as well and its copy would overwrite the
            // clipboard with the current entry alone.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
