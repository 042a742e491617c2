#include "ui/tappform.h"

#include "app/apperror.h"
#include "app/datafolder.h"
#include "ui/guardedcall.h"
#include "app/identity.h"
#include "app/makersite.h"
#include "app/settingsstore.h"
#include "app/textcodec.h"
#include "app/versioninfo.h"
#include "capture/imagewriters.h"
#include "capture/outputformat.h"
#include "capture/screenshot.h"
#include "capture/tbrowserengine.h"
#include "dialogs/interfacelanguage.h"
#include "dialogs/languageid.h"
#include "ui/commandline.h"
#include "ui/darkmode.h"
#include "ui/dialoghelpers.h"
#include "ui/imagelist.h"
#include "ui/shutdowninhibitor.h"
#include "urllist/listfile.h"
#include "urllist/tformaddurl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// The shipped page lives in this static library; its resources are only
// linked in once something names them.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

bool DarkTheme = false;
QString LastBrowseFolder;

namespace {

const QString kSection = u"Settings"_s;
const QString kInitializingBrowser = u"Initializing browser..."_s;
// A page shipped inside the program, so that the first run works without a network.
const QString kSampleEntry = u"qrc:/sample/welcome.html"_s;

// The DevTools answer's outcome travels with the message; its text waits in FDevToolsMsgValue.
struct TDevToolsResultEvent : QEvent {
    explicit TDevToolsResultEvent(bool ok) : QEvent(QEvent::Type(DevToolsResultMessage)), success(ok) {}
    bool success;
};

// Two radio buttons in a container of their own, which makes them exclusive
// of each other only; the first one is chosen.
QWidget *exclusivePair(QWidget *parent, QRadioButton *first, QRadioButton *second) {
    auto *pair = new QWidget(parent);
    auto *layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    first->setChecked(true);
    return pair;
}

QString onOff(bool on) {
    return on ? u"ON"_s : u"OFF"_s;
}

} // namespace

TAppForm::TAppForm(const TFolders &folders, TBrowserEngine *engine, int tickMs, QWidget *parent)
    : QMainWindow(parent), Chromium1(engine) {
    initResources();
    // Where nobody can see the window, nobody can answer a question either.
    FHeadless = QGuiApplication::platformName() == u"offscreen"_s;
    Chromium1->SetUnattended(FHeadless);
    buildMenus();
    buildMainArea();
    buildSettingsPanel();
    buildStatusBar();
    connectSettingWriters();
    FSequencer = new TBatchSequencer(engine, this, tickMs, this);
    connect(ButtonStart, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { FSequencer->ButtonStartClick(); }); });
    connect(Start1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { FSequencer->Start1Click(); }); });
    showStartButton(u"Start"_s, TBatchSequencer::kImageReady, true);

    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TAppForm::Timer1Timer);
    TimerParam = new QTimer(this);
    TimerParam->setInterval(1);
    connect(TimerParam, &QTimer::timeout, this, &TAppForm::TimerParamTimer);
    TimerParam->start();
    connect(engine, &TBrowserEngine::AfterCreated, this, &TAppForm::Chromium1AfterCreated);
    connect(engine, &TBrowserEngine::Close, this, &TAppForm::Chromium1Close, Qt::DirectConnection);
    connect(engine, &TBrowserEngine::BeforeClose, this, &TAppForm::Chromium1BeforeClose);
    connect(engine, &TBrowserEngine::AddressChange, this, &TAppForm::AddToAddressHistory);
    connect(engine, &TBrowserEngine::DevToolsMethodResult, this, &TAppForm::Chromium1DevToolsMethodResult);
    connect(engine, &TBrowserEngine::JavaScriptDialogAnswered, this,
            [](const QString &text) { std::fprintf(stderr, "glintpage: %s\n", qPrintable(text)); });
    qApp->installEventFilter(this);
    FormCreate(folders);
}

TAppForm::~TAppForm() {
    qApp->removeEventFilter(this);
    // The run must not outlive the controls it reads.
    delete FSequencer;
    setBusyCursor(false);
}

void TAppForm::FormCreate(const TFolders &folders) {
    FExeFile = folders.exeFile;
    SetAppIdentity(ReadEXEVersionData(folders.exeFile), GetFileVersionMS(folders.exeFile));
    setWindowTitle(AppTitle);
    QApplication::setWindowIcon(ApplicationIcon());
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    DataFolder = SettleDataFolder(folders.exeFolder, folders.appDataRoot, AppCompanyName, AppProductName);
    SettingsIni = OpenSettingsStore(DataFolder + u"settings.ini"_s);
    applyToggleSettings();
    applyThemeSetting();
    if (DarkTheme)
        applyDarkStyle();
    applyRemainingSettings(folders.desktop);
    LoadInterfaceLanguage(folders.exeFolder, UserDefaultUILanguage());
    if (const QStringList missing = MissingImageWriters(); !missing.isEmpty())
        showErrorBox(u"ERROR"_s, missing.join(u' '));
    FShutdownInhibitor = new TShutdownInhibitor(AppProductName, FShutdownReason, this);
    FHasShutdownReason = FShutdownInhibitor->registered();
    connect(FShutdownInhibitor, &TShutdownInhibitor::shutdownRequested, this, &QWidget::close);
}

void TAppForm::buildMainArea() {
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    ButtonLoad = new QToolButton(left);
    ButtonLoad->setIcon(AppImage(ImageFolder48));
    ButtonLoad->setToolTip(u"Load List From File..."_s);
    ButtonSave = new QToolButton(left);
    ButtonSave->setIcon(AppImage(ImageFloppy48));
    ButtonSave->setToolTip(u"Save List Into File..."_s);
    for (QToolButton *b : {ButtonLoad, ButtonSave}) {
        b->setFixedSize(26, 26);
        b->setIconSize(QSize(18, 18));
        bar->addWidget(b);
    }
    Button3 = new QPushButton(u"Add HTML Files"_s, left);
    Button4 = new QPushButton(u"Add URL List"_s, left);
    for (QPushButton *b : {Button3, Button4}) {
        b->setFixedWidth(140);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    leftLayout->addLayout(bar);
    connect(ButtonLoad, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { ButtonLoadClick(); }); });
    connect(ButtonSave, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { ButtonSaveClick(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { AddHtmlFilesClick(); }); });
    connect(Button4, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { AddUrlListClick(); }); });

    ListBox1 = new QListWidget(left);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries can hold very long addresses; uniform rows keep a large list fast.
    ListBox1->setUniformItemSizes(true);
    ListBox1->addItem(kSampleEntry);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox1->installEventFilter(this);
    leftLayout->addWidget(ListBox1);

    PopupMenu1 = new QMenu(this);
    const std::pair<QString, std::function<void()>> popup[] = {
        {u"Browse URL"_s, [this] { BrowseUrl(); }},
        {QString(), {}},
        {u"Cut"_s, [this] { CutEntries(); }},
        {u"Copy"_s, [this] { CopyEntries(); }},
        {u"Paste"_s, [this] { PasteEntries(); }},
        {u"Delete"_s, [this] { DeleteEntries(); }},
        {QString(), {}},
        {u"Select All"_s, [this] { ListBox1->selectAll(); }},
    };
    // The desktop's own edit icons.
    const QHash<QString, QString> popupIcons = {{u"Cut"_s, u"edit-cut"_s},
                                                {u"Copy"_s, u"edit-copy"_s},
                                                {u"Paste"_s, u"edit-paste"_s},
                                                {u"Delete"_s, u"edit-delete"_s}};
    for (const auto &[caption, action] : popup) {
        if (caption.isEmpty()) {
            PopupMenu1->addSeparator();
            continue;
        }
        QAction *item = PopupMenu1->addAction(caption);
        if (popupIcons.contains(caption))
            item->setIcon(QIcon::fromTheme(popupIcons.value(caption)));
        connect(item, &QAction::triggered, this, [this, action = action] { RunGuarded(this, action); });
    }
    connect(ListBox1, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BrowseUrl(); });

    auto *browserArea = new QWidget(this);
    auto *browserLayout = new QVBoxLayout(browserArea);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->setSpacing(0);
    URLCbx = new QComboBox(browserArea);
    URLCbx->setEditable(true);
    URLCbx->setInsertPolicy(QComboBox::NoInsert);
    URLCbx->setFixedHeight(22);
    URLCbx->lineEdit()->installEventFilter(this);
    browserLayout->addWidget(URLCbx);
    CEFWindowParent1 = new QWidget(browserArea);
    CEFWindowParent1->setMinimumSize(200, 150);
    browserLayout->addWidget(CEFWindowParent1, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"Splitter1"_s);
    splitter->setHandleWidth(5);
    splitter->addWidget(left);
    splitter->addWidget(browserArea);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({350, 384});
    FMainArea = splitter;
}

void TAppForm::buildMenus() {
    File1 = menuBar()->addMenu(u"File"_s);
    AddHTMLFiles1 = File1->addAction(u"Add HTML Files"_s);
    AddURLList1 = File1->addAction(u"Add URL List"_s);
    File1->addSeparator();
    Print1 = File1->addAction(AppImage(ImagePrinter), u"Print..."_s);
    PrintAll2 = File1->addAction(u"Print All"_s);
    File1->addSeparator();
    Start1 = File1->addAction(AppImage(ImageSignRight), u"Start"_s);
    File1->addSeparator();
    Exit1 = File1->addAction(AppImage(ImageExit), u"Exit"_s);
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(AddHTMLFiles1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { AddHtmlFilesClick(); }); });
    connect(AddURLList1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { AddUrlListClick(); }); });

    Advanced1 = menuBar()->addMenu(u"Settings"_s);
    Theme1 = Advanced1->addMenu(u"Theme"_s);
    Automatic1 = Theme1->addAction(u"Automatic"_s);
    Theme1->addSeparator();
    Dark1 = Theme1->addAction(u"Dark"_s);
    Light1 = Theme1->addAction(u"Light"_s);
    for (QAction *item : {Automatic1, Dark1, Light1})
        item->setCheckable(true);
    connect(Automatic1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { ThemeClick(u"Auto"_s); }); });
    connect(Dark1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { ThemeClick(u"Dark"_s); }); });
    connect(Light1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { ThemeClick(u"Light"_s); }); });
    Advanced1->addSeparator();
    DevTools1 = Advanced1->addAction(u"DevTools"_s);
    DevTools1->setCheckable(true);
    Advanced1->addSeparator();
    AllowDownloads1 = Advanced1->addAction(u"Allow Downloads"_s);
    PrintBackground1 = Advanced1->addAction(u"Print Background"_s);
    VisibleAreaOnly1 = Advanced1->addAction(u"Screenshot of Visible Area Only"_s);
    ScrollToEnd1 = Advanced1->addAction(u"Scroll to End to Trigger Lazy Loading"_s);
    for (QAction *item : {AllowDownloads1, PrintBackground1, VisibleAreaOnly1, ScrollToEnd1})
        item->setCheckable(true);
    PrintBackground1->setChecked(true);
    ScrollToEnd1->setChecked(true);
    Advanced1->addSeparator();
    ResettoDefaults1 = Advanced1->addAction(u"Reset to Defaults"_s);
    connect(ResettoDefaults1, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { ResettoDefaults1Click(); }); });

    Help1 = menuBar()->addMenu(u"Help"_s);
    Help2 = Help1->addAction(AppImage(ImageHelp), u"Online Help"_s);
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    Help2->setShortcutContext(Qt::ApplicationShortcut);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    Help1->addSeparator();
    UpdateNotifications1 = Help1->addAction(u"Update Notifications"_s);
    UpdateNotifications1->setCheckable(true);
    Help1->addSeparator();
    SendFeedback1 = Help1->addAction(AppImage(ImageFeedback), u"Send &Feedback..."_s);
    About1 = Help1->addAction(AppImage(ImageAbout), u"&About..."_s);

    PopupMenuPrintAll = new QMenu(this);
    PopupMenuPrintAll->addAction(AppImage(ImagePrinter), u"Print All"_s)->setEnabled(false);
    // Their windows and runs are not part of the program yet.
    for (QAction *later : {Print1, PrintAll2, DevTools1, UpdateNotifications1, SendFeedback1, About1})
        later->setEnabled(false);
}

void TAppForm::buildSettingsPanel() {
    auto *panel = new QWidget(this);
    panel->setFixedHeight(191);
    auto *grid = new QGridLayout(panel);

    auto row = [&](int r, QWidget *label, std::initializer_list<QWidget *> controls) {
        if (label)
            grid->addWidget(label, r, 0);
        auto *line = new QHBoxLayout;
        for (QWidget *c : controls)
            line->addWidget(c);
        line->addStretch(1);
        grid->addLayout(line, r, 1);
    };

    SpinEdit1 = new QSpinBox(panel);
    SpinEdit1->setRange(1, 999999999);
    SpinEdit1->setValue(3);
    row(0, new QLabel(u"Delay after page load:"_s, panel), {SpinEdit1, new QLabel(u"(second)"_s, panel)});

    CheckBox1 = new QCheckBox(u"Auto-click link:"_s, panel);
    Edit2 = new QLineEdit(u"Read more"_s, panel);
    row(1, CheckBox1, {Edit2});

    ComboBox1 = new QComboBox(panel);
    ComboBox1->addItems(OutputFormats());
    row(2, new QLabel(u"Output format:"_s, panel), {ComboBox1});

    RadioButtonPortrait = new QRadioButton(u"Portrait"_s);
    RadioButtonLandscape = new QRadioButton(u"Landscape"_s);
    row(3, new QLabel(u"Orientation:"_s, panel),
        {exclusivePair(panel, RadioButtonPortrait, RadioButtonLandscape)});

    RadioButtonTitle = new QRadioButton(u"Title"_s);
    RadioButtonCustom = new QRadioButton(u"Custom"_s);
    QWidget *naming = exclusivePair(panel, RadioButtonTitle, RadioButtonCustom);
    EditFilename = new QLineEdit(u"Screenshot"_s, panel);
    CheckBoxDatetime = new QCheckBox(u"Include Datetime"_s, panel);
    EditFilename->setVisible(false);
    CheckBoxDatetime->setVisible(false);
    row(4, new QLabel(u"Output filename:"_s, panel), {naming, EditFilename, CheckBoxDatetime});

    Edit1 = new QLineEdit(panel);
    Edit1->setMinimumWidth(300);
    ButtonBrowse = new QPushButton(u"Browse..."_s, panel);
    connect(ButtonBrowse, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ButtonBrowseClick(); }); });
    row(5, new QLabel(u"Destination directory:"_s, panel), {Edit1, ButtonBrowse});

    ButtonStart = new QToolButton(panel);
    ButtonStart->setText(u"Start"_s);
    QFont bold = ButtonStart->font();
    bold.setBold(true);
    ButtonStart->setFont(bold);
    ButtonStart->setMinimumSize(120, 40);
    ButtonStart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ButtonStart->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonStart->setMenu(PopupMenuPrintAll);
    grid->addWidget(ButtonStart, 0, 2, 6, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);

    buildCentral(panel);
}

void TAppForm::buildCentral(QWidget *panel) {
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(FMainArea, 1);
    layout->addWidget(panel);
    setCentralWidget(central);
    resize(734, 642);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAppForm::buildStatusBar() {
    StatusPanel0 = new QLabel(this);
    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(this);
    StatusPanel0->setFixedWidth(122);
    StatusPanel1->setFixedWidth(400);
    StatusPanel2->setMinimumWidth(50);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);
    statusBar()->addWidget(StatusPanel2, 1);
}

void TAppForm::connectSettingWriters() {
    // triggered, unlike toggled, comes from the user only: a check mark set in code writes nothing.
    for (const auto &[item, key] : menuToggles())
        connect(item, &QAction::triggered, this,
                [this, key = key](bool on) { writeSetting(key, onOff(on)); });

    // The remaining controls write whenever their text or state changes, also
    // from code, so that applying the settings writes back what differs from
    // the design state; the format list writes only on a user's choice.
    connect(SpinEdit1, &QSpinBox::valueChanged, this,
            [this](int v) { writeSetting(u"Delay"_s, QString::number(v)); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { writeSetting(u"OutputFormat"_s, ComboBox1->currentText()); });
    connect(RadioButtonPortrait, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            writeSetting(u"Orientation"_s, u"Portrait"_s);
    });
    connect(RadioButtonLandscape, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            writeSetting(u"Orientation"_s, u"Landscape"_s);
    });
    connect(Edit2, &QLineEdit::textChanged, this,
            [this](const QString &t) { writeSetting(u"ClickLinkText"_s, t); });
    connect(RadioButtonTitle, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        EditFilename->setVisible(false);
        CheckBoxDatetime->setVisible(false);
        writeSetting(u"OutputFilename"_s, u"Title"_s);
    });
    connect(RadioButtonCustom, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        EditFilename->setVisible(true);
        CheckBoxDatetime->setVisible(true);
        writeSetting(u"OutputFilename"_s, u"Custom"_s);
    });
    connect(EditFilename, &QLineEdit::textChanged, this,
            [this](const QString &t) { writeSetting(u"CustomFilename"_s, t); });
    connect(CheckBoxDatetime, &QCheckBox::toggled, this,
            [this](bool on) { writeSetting(u"CustomFilenameDatetime"_s, onOff(on)); });
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString &t) { writeSetting(u"DestinationDirectory:"_s, t); });
}

QList<std::pair<QAction *, QString>> TAppForm::menuToggles() const {
    return {{AllowDownloads1, u"AllowDownloads"_s},
            {PrintBackground1, u"PrintBackground"_s},
            {VisibleAreaOnly1, u"VisibleAreaOnly"_s},
            {ScrollToEnd1, u"ScrollToEnd"_s}};
}

void TAppForm::writeSetting(const QString &key, const QString &value) {
    RunGuarded(this, [&] {
        SettingsIni->writeString(kSection, key, value);
        SettingsIni->updateFile();
    });
}

void TAppForm::applyToggleSettings() {
    for (const auto &[item, key] : menuToggles()) {
        const QString value = SettingsIni->readString(kSection, key, QString());
        if (value == u"OFF"_s)
            item->setChecked(false);
        if (value == u"ON"_s)
            item->setChecked(true);
    }
}

void TAppForm::applyThemeSetting() {
    const QString theme = SettingsIni->valueExists(kSection, u"VCL"_s)
                              ? SettingsIni->readString(kSection, u"VCL"_s, QString())
                              : u"Auto"_s;
    if (theme == u"Dark"_s)
        DarkTheme = true;
    else if (theme == u"Auto"_s)
        DarkTheme = DarkModeIsActive();
    // Any other value ticks nothing and keeps the light look.
    if (theme == u"Dark"_s || theme == u"Light"_s || theme == u"Auto"_s)
        FThemeTicked = theme;
    showThemeChecks();
}

void TAppForm::applyRemainingSettings(const QString &desktop) {
    SpinEdit1->setValue(SettingsIni->readInteger(kSection, u"Delay"_s, 3));
    OutputFormatAyarla(SettingsIni->readString(kSection, u"OutputFormat"_s, QString()));
    if (SettingsIni->readString(kSection, u"Orientation"_s, QString()) == u"Landscape"_s)
        RadioButtonLandscape->setChecked(true);
    if (SettingsIni->valueExists(kSection, u"ClickLinkText"_s))
        Edit2->setText(SettingsIni->readString(kSection, u"ClickLinkText"_s, QString()));
    if (SettingsIni->readString(kSection, u"OutputFilename"_s, QString()) == u"Custom"_s) {
        RadioButtonCustom->setChecked(true);
        EditFilename->setText(SettingsIni->readString(kSection, u"CustomFilename"_s, u"Screenshot"_s));
        if (SettingsIni->readString(kSection, u"CustomFilenameDatetime"_s, QString()) == u"ON"_s)
            CheckBoxDatetime->setChecked(true);
    }
    Edit1->setText(SettingsIni->readString(kSection, u"DestinationDirectory:"_s, desktop));
}

void TAppForm::OutputFormatAyarla(const QString &uzanti) {
    const int index = OutputFormatIndex(uzanti);
    if (index >= 0)
        ComboBox1->setCurrentIndex(index);
}

void TAppForm::ButtonBrowseClick() {
    QFileDialog dialog(this, u"Select folder:"_s, LastBrowseFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, u"Select"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LastBrowseFolder = dialog.selectedFiles().constFirst();
    Edit1->setText(LastBrowseFolder);
}

void TAppForm::ShowStatusText(const QString &aText) {
    if (!FClosing)
        StatusPanel2->setText(aText);
}

void TAppForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FormShow();
}

void TAppForm::FormShow() {
    ShowStatusText(kInitializingBrowser);
    if (!Chromium1->CreateBrowser(CEFWindowParent1))
        Timer1->start();
}

void TAppForm::Timer1Timer() {
    Timer1->stop();
    if (!Chromium1->CreateBrowser(CEFWindowParent1) && !Chromium1->Initialized())
        Timer1->start();
}

void TAppForm::Chromium1AfterCreated(int browserId) {
    if (browserId == Chromium1->BrowserId())
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(MsgBrowserCreated)));
}

void TAppForm::Chromium1Close(int browserId, TCloseBrowserAction *action) {
    if (browserId == Chromium1->BrowserId() && CEFWindowParent1) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(MsgDestroyBrowserParent)));
        *action = TCloseBrowserAction::Delay;
    }
}

void TAppForm::Chromium1BeforeClose(int) {
    if (Chromium1->BrowserId() != 0)
        return;
    FCanClose = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TAppForm::customEvent(QEvent *event) {
    switch (int(event->type())) {
    case MsgBrowserCreated:
        if (CEFWindowParent1 && CEFWindowParent1->layout())
            CEFWindowParent1->layout()->activate();
        if (StatusPanel2->text() == kInitializingBrowser)
            ShowStatusText(QString());
        break;
    case DevToolsResultMessage:
        DevToolsResult(static_cast<TDevToolsResultEvent *>(event)->success);
        break;
    case MsgDestroyBrowserParent:
        delete CEFWindowParent1;
        CEFWindowParent1 = nullptr;
        break;
    default:
        QMainWindow::customEvent(event);
    }
}

void TAppForm::closeEvent(QCloseEvent *event) {
    // A request that comes before any browser exists has nothing to wait
    // for: the window closes at once instead of hiding for good.
    if (!FClosing && Chromium1->BrowserId() == 0) {
        Timer1->stop();
        FCanClose = true;
    }
    event->setAccepted(FCanClose);
    if (FCanClose) {
        FSequencer->DropUnfinishedOutput();
        // The window is hidden by now, so closing it does not end the event loop by itself.
        Q_EMIT FormClosed();
    }
    if (FClosing)
        return;
    FClosing = true;
    // A long document stops after the page being written.
    FSequencer->CloseRequested();
    if (FCanClose)
        return;
    hide();
    Chromium1->CloseAllBrowsers();
}

int TAppForm::entryCount() const {
    return ListBox1->count();
}

QString TAppForm::entryAt(int index) const {
    return ListBox1->item(index)->text();
}

TCaptureSettings TAppForm::captureSettings() const {
    TCaptureSettings s;
    s.delay = SpinEdit1->value();
    s.format = ComboBox1->currentText();
    s.autoClick = CheckBox1->isChecked();
    s.clickText = Edit2->text();
    s.scrollToEnd = ScrollToEnd1->isChecked();
    s.visibleAreaOnly = VisibleAreaOnly1->isChecked();
    s.printBackground = PrintBackground1->isChecked();
    s.landscape = RadioButtonLandscape->isChecked();
    s.naming.custom = RadioButtonCustom->isChecked();
    s.naming.customName = EditFilename->text();
    s.naming.includeDatetime = CheckBoxDatetime->isChecked();
    s.destination = Edit1->text();
    return s;
}

QString TAppForm::dataFolder() const {
    return DataFolder;
}

void TAppForm::showPanel(int panel, const QString &text) {
    (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(text);
}

void TAppForm::showErrorBox(const QString &title, const QString &text) {
    if (!FSequencer->CmdOutputPath.isEmpty()) {
        std::fprintf(stderr, "glintpage: %s: %s\n", qPrintable(title),
                     qPrintable(QString(text).replace(u'\r', u' ')));
        return;
    }
    QMessageBox::critical(this, title, text);
}

void TAppForm::showStatusText(const QString &text) {
    ShowStatusText(text);
    // Nobody watches the status bar of an unattended run.
    if (!FSequencer->CmdOutputPath.isEmpty() && !text.isEmpty())
        std::fprintf(stderr, "glintpage: %s\n", qPrintable(text));
}

void TAppForm::showStartButton(const QString &caption, int imageIndex, bool enabled) {
    ButtonStart->setText(caption);
    ButtonStart->setEnabled(enabled);
    ButtonStart->setIcon(AppImage(imageIndex));
}

void TAppForm::beep() {
    QApplication::beep();
}

void TAppForm::setBusyCursor(bool busy) {
    if (busy == FBusyCursor)
        return;
    FBusyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TAppForm::focusList() {
    ListBox1->setFocus();
}

bool TAppForm::closing() const {
    return FClosing;
}

void TAppForm::exitApplication() {
    Exit1->trigger();
}

void TAppForm::applyDarkStyle() {
    ApplyDarkStyle();
    QCoreApplication::processEvents();
    raise();
    activateWindow();
}

void TAppForm::ListeYukle(const QString &dosyaadi) {
    AppendEntries(ReadListFile(dosyaadi));
}

void TAppForm::AppendEntries(const QStringList &entries) {
    // One update of the list, however many entries arrive.
    ListBox1->setUpdatesEnabled(false);
    ListBox1->addItems(entries);
    ListBox1->setUpdatesEnabled(true);
}

void TAppForm::ButtonLoadClick() {
    QFileDialog dialog(this, QString(), QString(), u"Text Files (*.txt);;Any Files (*)"_s);
    dialog.setObjectName(u"OpenDialog2"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(u"txt"_s);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ListeYukle(dialog.selectedFiles().constFirst());
}

void TAppForm::ButtonSaveClick() {
    QFileDialog dialog(this, QString(), QString(), u"Text File (*.txt)"_s);
    dialog.setObjectName(u"SaveDialog2"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"txt"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QStringList entries;
    entries.reserve(ListBox1->count());
    for (int i = 0; i < ListBox1->count(); ++i)
        entries.append(ListBox1->item(i)->text());
    WriteListFile(dialog.selectedFiles().constFirst(), entries);
}

void TAppForm::AddHtmlFilesClick() {
    QFileDialog dialog(this, QString(), QString(), u"HTML Files (*.htm*)"_s);
    dialog.setObjectName(u"OpenDialog1"_s);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(u"htm"_s);
    if (dialog.exec() == QDialog::Accepted)
        AppendEntries(dialog.selectedFiles());
}

void TAppForm::AddUrlListClick() {
    auto *window = new TFormAddUrl([](const QString &text) { return TranslateText(text); }, this);
    connect(window, &TFormAddUrl::urlsAdded, this, &TAppForm::AppendEntries);
    window->show();
}

void TAppForm::BrowseUrl() {
    if (ListBox1->currentRow() >= 0)
        Chromium1->LoadURL(ListBox1->currentItem()->text());
}

void TAppForm::CopyEntries() {
    QString text;
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->isSelected())
            text += ListBox1->item(i)->text() + u"\r\n"_s;
    }
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TAppForm::CutEntries() {
    CopyEntries();
    DeleteEntries();
}

void TAppForm::DeleteEntries() {
    ListBox1->setUpdatesEnabled(false);
    for (int i = ListBox1->count() - 1; i >= 0; --i) {
        if (ListBox1->item(i)->isSelected())
            delete ListBox1->takeItem(i);
    }
    ListBox1->setUpdatesEnabled(true);
}

void TAppForm::PasteEntries() {
    AppendEntries(SplitLines(QGuiApplication::clipboard()->text()));
}

void TAppForm::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TAppForm::dropEvent(QDropEvent *event) {
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    // A file that fails ends the drop: the ones before it stay added, one error box is shown.
    RunGuarded(this, [this, &urls] {
        for (const QUrl &url : urls)
            ListeYukle(url.isLocalFile() ? url.toLocalFile() : url.toString());
    });
}

void TAppForm::AddToAddressHistory(const QString &url) {
    if (URLCbx->findText(url, Qt::MatchFixedString) < 0)
        URLCbx->addItem(url);
    URLCbx->setEditText(url);
}

void TAppForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (URLCbx)
        URLCbx->lineEdit()->deselect();
}

bool TAppForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // F12 anywhere in the program toggles the DevTools pane, once per release.
    if (key->key() == Qt::Key_F12) {
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && watched->isWidgetType())
            QCoreApplication::postEvent(
                this, new QEvent(QEvent::Type(DevTools1->isChecked() ? MsgHideDevTools : MsgShowDevTools)));
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    // The combo box has the focus and hands keys on to its line edit itself;
    // either may be the one that sees the key first.
    if ((watched == URLCbx || watched == URLCbx->lineEdit()) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Chromium1->LoadURL(URLCbx->currentText());
        return true;
    }
    if (watched == ListBox1) {
        // The list's own copy takes the current entry only; these keys do what the menu does.
        const std::pair<QKeySequence::StandardKey, void (TAppForm::*)()> commands[] = {
            {QKeySequence::Delete, &TAppForm::DeleteEntries},
            {QKeySequence::Cut, &TAppForm::CutEntries},
            {QKeySequence::Copy, &TAppForm::CopyEntries},
            {QKeySequence::Paste, &TAppForm::PasteEntries},
        };
        for (const auto &[keys, command] : commands) {
            if (key->matches(keys)) {
                RunGuarded(this, [this, command = command] { (this->*command)(); });
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TAppForm::showThemeChecks() {
    Automatic1->setChecked(FThemeTicked == u"Auto"_s);
    Dark1->setChecked(FThemeTicked == u"Dark"_s);
    Light1->setChecked(FThemeTicked == u"Light"_s);
}

void TAppForm::ThemeClick(const QString &value) {
    // A checkable item flips itself when chosen; the checks show the stored choice only.
    showThemeChecks();
    // The look already in force is not chosen again.
    if ((value == u"Dark"_s && DarkTheme) || (value == u"Light"_s && !DarkTheme))
        return;
    if (!ConfirmYesNo(this, u"Restart Application?"_s))
        return;
    if (value != u"Auto"_s)
        DarkTheme = value == u"Dark"_s;
    FThemeTicked = value;
    showThemeChecks();
    writeSetting(u"VCL"_s, value);
    RestartApplication(this, FExeFile);
}

void TAppForm::ResettoDefaults1Click() {
    if (!ConfirmYesNo(this, u"Restart Application?"_s))
        return;
    QFile::remove(DataFolder + u"settings.ini"_s);
    RestartApplication(this, FExeFile);
}

void TAppForm::Help2Click() {
    // Any failure to open it is ignored.
    QDesktopServices::openUrl(QUrl(OnlineHelpUrl(AppProductName)));
}

int TAppForm::exitCode() const {
    if (FExitCode != 0)
        return FExitCode;
    return !FSequencer->CmdOutputPath.isEmpty() &&
                   (FSequencer->lastEnd() != u"Completed"_s || FSequencer->filesMissing())
               ? 1
               : 0;
}

void TAppForm::TimerParamTimer() {
    // The command line waits until the browser exists and can load its address.
    if (!Chromium1->Initialized())
        return;
    TimerParam->stop();
    const TCommandLine cmd = ParseCommandLine(CommandLineParameters);
    if (!cmd.present)
        return;
    if (!cmd.valid) {
        beep();
        FSequencer->setPanelText(1, u"Invalid Command Line Arguments!"_s);
        std::fputs("glintpage: Invalid Command Line Arguments!\n", stderr);
        // Without a display nobody can use the window that would stay open.
        if (FHeadless) {
            FExitCode = 2;
            exitApplication();
        }
        return;
    }
    Chromium1->SetUnattended(true);
    FSequencer->setPanelText(1, u"Processing CMD "_s + cmd.input + u"..."_s);
    ListBox1->clear();
    ListBox1->addItem(cmd.input);
    // A relative output path means the working folder, as it does for any command.
    const QFileInfo output(QDir::current().absoluteFilePath(cmd.output));
    Edit1->setText(output.absolutePath());
    RadioButtonCustom->setChecked(true);
    EditFilename->setText(output.completeBaseName());
    OutputFormatAyarla(output.suffix());
    FSequencer->CmdOutputPath = output.absoluteFilePath();
    FSequencer->PrintAllRun = false;
    try {
        FSequencer->IslemiBaslat();
    } catch (const TAppError &e) {
        // Nobody waits at an unattended run's screen: the reason goes to stderr and the program ends.
        std::fprintf(stderr, "glintpage: %s\n", qPrintable(e.message()));
        FExitCode = 1;
        exitApplication();
    }
}

void TAppForm::requestScreenshot() {
    FPendingMsgID = 1;
    Chromium1->ExecuteDevToolsMethod(u"Page.captureScreenshot"_s);
}

void TAppForm::Chromium1DevToolsMethodResult(bool success, const QVariantMap &result) {
    FDevToolsMsgValue = DevToolsMsgValue(success, result);
    QCoreApplication::postEvent(this, new TDevToolsResultEvent(success));
}

void TAppForm::DevToolsResult(bool success) {
    TBatchSequencer &run = *FSequencer;
    if (!success) {
        ShowStatusText(FDevToolsMsgValue.isEmpty() ? u"Failed: There was an error in the DevTools method"_s
                                                   : u"Failed: FDevToolsMsgValue="_s + FDevToolsMsgValue);
        run.StopRequested = true;
        return;
    }
    if (FDevToolsMsgValue.isEmpty()) {
        // Nothing is written; the save waits for its time-out and is issued again.
        if (!run.CmdOutputPath.isEmpty())
            std::fputs("glintpage: DevTools method executed successfully!\n", stderr);
        else
            QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                     u"DevTools method executed successfully!"_s);
        return;
    }
    FPendingMsgID = 0;
    const TCaptureSettings settings = captureSettings();
    const QString failure =
        SaveScreenshot(FDevToolsMsgValue, settings.destination,
                       BaseName(settings.naming, run.PageTitle, QDateTime::currentDateTime()));
    if (!failure.isEmpty()) {
        ShowStatusText(failure);
        run.StopRequested = true;
        return;
    }
    run.PageSaved = true;
}
