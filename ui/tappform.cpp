/*
 * Builds the main window, joins its helper objects to one another and to the controls, and sees
 * the window through showing and closing. The constructor lays out the controls, creates the
 * helpers in dependency order and connects the commands last; from then on most work is passed on
 * to a helper. Messages go through Tell to the status panel, the log and the reporter. A close is
 * first put to FLifecycle, and FormClosed goes out only after settings are flushed and the page
 * image in hand is finished. The helpers share one engine and one sequencer, and several ask
 * unattended() whether anybody can answer a question.
 */
#include "ui/tappform.h"

#include "app/apperror.h"
#include "app/datafolder.h"
#include "app/identity.h"
#include "app/settingsstore.h"
#include "app/versioninfo.h"
#include "capture/tbrowserengine.h"
#include "dialogs/interfacelanguage.h"
#include "dialogs/languageid.h"
#include "dialogs/taboutbox.h"
#include "dialogs/tfeedbackform.h"
#include "dialogs/updatenotice.h"
#include "ui/darkmode.h"
#include "ui/dialoghelpers.h"
#include "ui/guardedcall.h"
#include "ui/imagelist.h"
#include "ui/tappcommands.h"
#include "ui/tappformlayout.h"
#include "ui/tbrowsercontextmenu.h"
#include "ui/tbrowserhost.h"
#include "ui/tcaptureengine.h"
#include "ui/tclientcertificates.h"
#include "ui/tcommandlinerun.h"
#include "ui/tdevtoolspane.h"
#include "ui/tdownloads.h"
#include "ui/tenginelifecycle.h"
#include "ui/tlistcommands.h"
#include "ui/tmessagelog.h"
#include "ui/tpagesetup.h"
#include "ui/tpermissionprompt.h"
#include "ui/tpopupwindows.h"
#include "ui/tprintcommands.h"
#include "ui/treporter.h"
#include "ui/trunhost.h"
#include "ui/tsettingsbinding.h"
#include "ui/tstatuspanel.h"
#include "ui/tupdatewatch.h"
#include "urllist/listfile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The shipped page lives in this static library; its resources are only
// linked in once something names them.
static void initResources() {
    // Qt does not allow this macro inside a namespace, which is why it sits in a free function at
    // file level.
    Q_INIT_RESOURCE(resources);
}

// Outlives a single dialog: ButtonBrowseClick opens at this folder and stores the next accepted
// one here.
QString LastBrowseFolder;

// The order matters. The layout creates the controls that FormCreate hands out, and FormCreate may
// already call Tell, which needs FReporter and FMessages. wireCommands copies the helper pointers
// into its handlers, so it can run only once FormCreate has set them.
TAppForm::TAppForm(const TFolders &folders, TBrowserEngine *engine, int tickMs, std::function<void()> restart,
                   TCaptureEngines engines, QWidget *parent)
    : QMainWindow(parent) {
    initResources();
    BuildAppFormLayout(*this, *this);
    FReporter = new TReporter(this);
    FMessages = new TMessageLog(this);
    FormCreate(folders, engine, tickMs, std::move(restart), std::move(engines));
    wireCommands();
}

TAppForm::~TAppForm() {
    // The run must not outlive the controls it reads.
    delete FSequencer;
    // Goes after the sequencer, which was given this host as a raw pointer. Neither was created
    // with a parent, so they are deleted by hand, before QObject's own destructor deletes the
    // window's children.
    delete FRunHost;
    FSequencer = nullptr;
}

void TAppForm::FormCreate(const TFolders &folders, TBrowserEngine *engine, int tickMs,
                          std::function<void()> restart, TCaptureEngines engines) {
    FExeFile = folders.exeFile;
    FExeFolder = folders.exeFolder;
    SetAppIdentity(ReadEXEVersionData(folders.exeFile), GetFileVersionMS(folders.exeFile));
    setWindowTitle(AppTitle);
    QApplication::setWindowIcon(ApplicationIcon());
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    // File names are appended to DataFolder without a separator, here and below, so it has to end
    // in one.
    DataFolder = SettleDataFolder(folders.exeFolder, folders.appDataRoot, AppCompanyName, AppProductName);
    SettingsIni = OpenSettingsStore(DataFolder + u"settings.ini"_s);

    // The binding gets a plain pointer while SettingsIni keeps ownership, so the store must stay
    // in place as long as the binding is used.
    FSettings = new TSettingsBinding(
        SettingsIni.get(),
        {AllowDownloads1, PrintBackground1, VisibleAreaOnly1, ScrollToEnd1, SpinEdit1, ComboBox1,
         RadioButtonPortrait, RadioButtonLandscape, Edit2, RadioButtonTitle, RadioButtonCustom, EditFilename,
         CheckBoxDatetime, Edit1, CheckBoxArchive},
        [this](const QString &message) { FReporter->error(QApplication::applicationName(), message); }, this);
    // An empty function, as RunGlintpage passes, selects the real restart; a caller that gives its
    // own replaces the start of a new copy.
    if (!restart)
        restart = [this] { RestartApplication(this, FExeFile); };
    // A restart the program asks for comes back with the list as it was.
    const QString keptList = DataFolder + u"restart-list.txt"_s;
    FAppCommands =
        new TAppCommands(this, FSettings, DataFolder + u"settings.ini"_s, AppProductName,
                         {Automatic1, Dark1, Light1}, [this, keptList, restart = std::move(restart)] {
                             // FListCommands is created further down; that works because this body
                             // runs only when a restart is asked for. The list is written before
                             // restart() because the new copy does not wait for this one to end.
                             WriteListFile(keptList, FListCommands->entries());
                             restart();
                         });
    // Reads the stored theme through FSettings and settles DarkTheme, so it must come after the
    // binding is made and before the test below.
    FAppCommands->applyThemeSetting();
    if (DarkTheme)
        ApplyDarkStyle();
    FSettings->apply(folders.desktop);
    LoadInterfaceLanguage(folders.exeFolder, UserDefaultUILanguage());

    FListCommands = new TListCommands(
        ListBox1, engine, [](const QString &text) { return TranslateText(text); }, this);
    if (QFile::exists(keptList)) {
        try {
            FListCommands->ReplaceEntries(ReadListFile(keptList));
        } catch (const TAppError &e) {
            // The window opens all the same, with the sample entry.
            Tell(e.message());
        }
        // Removed whether or not it could be read: the list comes back for one start only, and an
        // unreadable file is not reported again at the next.
        QFile::remove(keptList);
    }
    FPageSetup = new TPageSetup(FSettings, {this, PageSetup1, WaitFor1, CaptureDarkMode1}, this);
    FRunHost = new TRunHost(
        {ListBox1, SpinEdit1, ComboBox1, CheckBox1, Edit2, ScrollToEnd1, VisibleAreaOnly1, PrintBackground1,
         RadioButtonLandscape, RadioButtonCustom, EditFilename, CheckBoxDatetime, Edit1, ButtonStart,
         OpenDestinationFolder1, ButtonOpenFolder, StatusPanel0, StatusPanel1, CheckBoxArchive},
        DataFolder, FReporter, [this](const QString &text) { Tell(text); },
        [this] { return FPageSetup->captureOptions(); });
    FSequencer = new TBatchSequencer(engine, FRunHost, tickMs);
    // Sequencer and host need each other, so the host is built first and learns of the sequencer
    // here.
    FRunHost->attach(FSequencer);
    FCommandLine = new TCommandLineRun(
        FSequencer, engine, FReporter, FListCommands, {Edit1, RadioButtonCustom, EditFilename, ComboBox1},
        QGuiApplication::platformName() == u"offscreen"_s, [this] { Exit1->trigger(); }, this);
    FLifecycle = new TEngineLifecycle(engine, this, CEFWindowParent1, AppProductName,
                                      [this](const QString &text) { ShowStatusText(text); });
    // Qt calls receivers in the order they were connected, so the sequencer hears of the closing
    // before FCaptureEngine, connected below.
    connect(FLifecycle, &TEngineLifecycle::ClosingStarted, FSequencer, &TBatchSequencer::CloseRequested);
    // Needs FSequencer and FReporter, since unattended() is evaluated at once inside, and must
    // precede TCaptureEngine, which takes the FBrowserHost made there.
    createBrowserComponents(folders, engine);
    FCaptureEngine = new TCaptureEngine(
        engine, std::move(engines), FSequencer, FBrowserHost, FSettings,
        {Advanced1, CaptureEngine1, CaptureSystem1, CaptureBuiltIn1, CEFWindowParent1}, this);
    connect(FLifecycle, &TEngineLifecycle::ClosingStarted, FCaptureEngine, &TCaptureEngine::ClosingStarted);
    FUpdateWatch = new TUpdateWatch(UpdateNotifications1, UpdateStorePath(), 1000, 1000, this);
    FPrintCommands =
        new TPrintCommands(engine, FSequencer, FRunHost, FReporter, {this, ComboBox1, Print1}, this);
}

void TAppForm::createBrowserComponents(const TFolders &folders, TBrowserEngine *engine) {
    const auto showStatusText = [this](const QString &text) { ShowStatusText(text); };
    const auto tell = [this](const QString &text) { Tell(text); };
    // The explicit this-> is needed because the local name hides the method. The helpers receive
    // the function instead of a value, as the answer changes when a run starts or ends.
    const auto unattended = [this] { return this->unattended(); };
    // Where nobody can see the window, nobody can answer a page's question
    // either; nor while a run goes.
    engine->SetUnattended(unattended());
    // The engine holds a plain flag, so it is worked out again whenever the sequencer reports a
    // change of the start button.
    connect(FSequencer, &TBatchSequencer::StartButtonChanged, this,
            [this, engine] { engine->SetUnattended(this->unattended()); });
    FBrowserHost = new TBrowserHost(engine, URLCbx, CEFWindowParent1, tell, this);
    FDevToolsPane = new TDevToolsPane(engine, this, Splitter2, DevTools, DevTools1, this);
    FPopups = new TPopupWindows(
        engine, this, tell, [this] { return FLifecycle->closing(); }, this);
    FContextMenu = new TBrowserContextMenu(
        engine, FDevToolsPane, [this](int browserId) { FPopups->ShowDevToolsWindow(browserId); }, this);
    FDownloads = new TDownloads(engine, this, AllowDownloads1, folders.documents, showStatusText, tell,
                                unattended, this);
    // The page's access after an answer is written even while closing.
    FPermissions = new TPermissionPrompt(
        engine, this,
        [this](const QString &text) {
            // Written straight to the panel because ShowStatusText drops text once closing has
            // begun. FReporter is left out, so an answered permission is not reported as a
            // failure.
            StatusPanel2->setText(text);
            FMessages->add(text);
        },
        tell, unattended, this);
    FCertificates = new TClientCertificates(engine, this, tell, unattended, this);
}

// One condition is enough. With the offscreen platform, which RunGlintpage selects for a one-shot
// Chromium capture if no platform is set, this is true even while no run goes. FSequencer must
// exist by the time it is called.
bool TAppForm::unattended() const {
    return FReporter->unattended() || QGuiApplication::platformName() == u"offscreen"_s ||
           FSequencer->running();
}

// While the window closes, the status text is dropped, but the log and the reporter still get the
// message.
void TAppForm::Tell(const QString &text) {
    ShowStatusText(text);
    FMessages->add(text);
    FReporter->failure(text);
}

void TAppForm::wireCommands() {
    // Every command runs guarded: an error it raises is shown, and the program goes on.
    const auto on = [this](auto *sender, auto signal, std::function<void()> command) {
        // The inner lambda takes no arguments, so the checked flag that clicked and triggered
        // carry is discarded and one helper serves buttons and actions alike.
        connect(sender, signal, this, [this, command = std::move(command)] { RunGuarded(this, command); });
    };
    TListCommands *list = FListCommands;
    TAppCommands *commands = FAppCommands;
    TBatchSequencer *run = FSequencer;
    on(ButtonStart, &QToolButton::clicked, [run] { run->ButtonStartClick(); });
    on(Start1, &QAction::triggered, [run] { run->Start1Click(); });
    // Connected directly, without RunGuarded; closeEvent decides whether the window may go.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    on(ButtonLoad, &QToolButton::clicked, [list] { list->ButtonLoadClick(); });
    on(ButtonSave, &QToolButton::clicked, [list] { list->ButtonSaveClick(); });
    on(Button3, &QPushButton::clicked, [list] { list->AddHtmlFilesClick(); });
    on(AddHTMLFiles1, &QAction::triggered, [list] { list->AddHtmlFilesClick(); });
    on(Button4, &QPushButton::clicked, [list] { list->AddUrlListClick(); });
    on(AddURLList1, &QAction::triggered, [list] { list->AddUrlListClick(); });
    on(BrowseURL1, &QAction::triggered, [list] { list->BrowseUrl(); });
    on(Cut1, &QAction::triggered, [list] { list->CutEntries(); });
    on(Copy1, &QAction::triggered, [list] { list->CopyEntries(); });
    on(Paste1, &QAction::triggered, [list] { list->PasteEntries(); });
    on(Delete1, &QAction::triggered, [list] { list->DeleteEntries(); });
    on(SelectAll1, &QAction::triggered, [this] { ListBox1->selectAll(); });
    connect(ListBox1, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
    TPrintCommands *printing = FPrintCommands;
    on(Print1, &QAction::triggered, [printing] { printing->Print1Click(); });
    on(PrintAll1, &QAction::triggered, [printing] { printing->PrintAll1Click(); });
    // Passes through PrintAll1, so this item gets the same guarded handler.
    connect(PrintAll2, &QAction::triggered, PrintAll1, &QAction::trigger);
    // The auxiliary windows are modal and free themselves when closed.
    on(Messages1, &QAction::triggered, [this] { FMessages->showIn(this); });
    on(About1, &QAction::triggered, [this] { (new TAboutBox(FExeFolder, this))->open(); });
    on(SendFeedback1, &QAction::triggered, [this] { (new TFeedbackForm(this))->open(); });
    on(ResettoDefaults1, &QAction::triggered, [commands] { commands->ResettoDefaults1Click(); });
    connect(Help2, &QAction::triggered, commands, &TAppCommands::Help2Click);
    on(ButtonBrowse, &QPushButton::clicked, [this] { ButtonBrowseClick(); });
}

void TAppForm::setCommandLineParameters(const QStringList &parameters) {
    FCommandLine->setParameters(parameters);
}

void TAppForm::setCommandLineCapture(const TCaptureOptions &capture, double timeoutSeconds) {
    FCommandLine->setCapture(capture);
    // Seconds become whole milliseconds: 1.5 gives 1500, and anything finer is cut off. With 0,
    // setTimeout is not called and the run keeps its own limit.
    if (timeoutSeconds > 0)
        FCommandLine->setTimeout(int(timeoutSeconds * 1000));
}

int TAppForm::exitCode() const {
    return FCommandLine->exitCode();
}

bool TAppForm::canClose() const {
    return FLifecycle->canClose();
}

void TAppForm::ButtonBrowseClick() {
    // Window-modal and answered through its signal, like every dialog of the window.
    auto *dialog = new QFileDialog(this, u"Select folder:"_s, LastBrowseFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, u"Select"_s);
    // Emitted only when the dialog is accepted, so cancelling leaves both the edit field and the
    // remembered folder as they were.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (folder.isEmpty())
            return;
        LastBrowseFolder = folder;
        Edit1->setText(LastBrowseFolder);
    });
    dialog->open();
}

// The null test matters during FormCreate, where a kept list that fails to load calls Tell before
// FLifecycle exists.
void TAppForm::ShowStatusText(const QString &aText) {
    if (!FLifecycle || !FLifecycle->closing())
        StatusPanel2->setText(aText);
}

void TAppForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    // Show events come again when the window is hidden and shown anew, yet FormShow must run once.
    // Setting the flag first also covers a show event raised from within FormShow.
    FShown = true;
    FLifecycle->FormShow();
}

// May run more than once: while FormCloseQuery answers false the event is refused, the window
// stays and nothing below happens.
void TAppForm::closeEvent(QCloseEvent *event) {
    const bool closes = FLifecycle->FormCloseQuery();
    event->setAccepted(closes);
    if (!closes)
        return;
    FSettings->flush();
    // The window is hidden by now, so closing it does not end the event loop
    // by itself; the page image being written is finished first.
    FSequencer->AfterPageWritten([this] {
        FSequencer->DropUnfinishedOutput();
        // Comes last because RunGlintpage answers it by leaving the event loop with exitCode().
        Q_EMIT FormClosed();
    });
}

// Qt delivers a drop only after the drag was accepted, so a drag without URLs, such as plain text,
// does not reach dropEvent.
void TAppForm::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TAppForm::dropEvent(QDropEvent *event) {
    event->acceptProposedAction();
    FListCommands->DropFiles(event->mimeData()->urls());
}

void TAppForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // A resize event may arrive before the layout has created the address box. The box must be
    // editable, since lineEdit() is null otherwise.
    if (URLCbx)
        URLCbx->lineEdit()->deselect();
}
