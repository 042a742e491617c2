#include "ui/tappform.h"

#include "app/datafolder.h"
#include "app/guardedcall.h"
#include "app/identity.h"
#include "app/settingsstore.h"
#include "app/versioninfo.h"
#include "capture/outputformat.h"
#include "dialogs/interfacelanguage.h"
#include "dialogs/languageid.h"
#include "ui/darkmode.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

bool DarkTheme = false;
QString LastBrowseFolder;

namespace {

const QString kSection = u"Settings"_s;

QString onOff(bool on) {
    return on ? u"ON"_s : u"OFF"_s;
}

} // namespace

TAppForm::TAppForm(const TFolders &folders, QWidget *parent) : QMainWindow(parent) {
    buildMenus();
    buildSettingsPanel();
    buildStatusBar();
    connectSettingWriters();
    FormCreate(folders);
}

void TAppForm::FormCreate(const TFolders &folders) {
    SetAppIdentity(ReadEXEVersionData(folders.exeFile), GetFileVersionMS(folders.exeFile));
    setWindowTitle(AppTitle);
    DataFolder = SettleDataFolder(folders.exeFolder, folders.appDataRoot, AppCompanyName, AppProductName);
    SettingsIni = OpenSettingsStore(DataFolder + u"settings.ini"_s);
    applyToggleSettings();
    applyThemeSetting();
    applyRemainingSettings(folders.desktop);
    LoadInterfaceLanguage(folders.exeFolder, UserDefaultUILanguage());
}

void TAppForm::buildMenus() {
    File1 = menuBar()->addMenu(u"File"_s);
    Exit1 = File1->addAction(u"Exit"_s);
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    Advanced1 = menuBar()->addMenu(u"Settings"_s);
    Theme1 = Advanced1->addMenu(u"Theme"_s);
    Automatic1 = Theme1->addAction(u"Automatic"_s);
    Theme1->addSeparator();
    Dark1 = Theme1->addAction(u"Dark"_s);
    Light1 = Theme1->addAction(u"Light"_s);
    for (QAction *item : {Automatic1, Dark1, Light1}) {
        item->setCheckable(true);
        // Choosing a theme restarts the program; until that exists the items only show the choice.
        item->setEnabled(false);
    }
    Advanced1->addSeparator();
    AllowDownloads1 = Advanced1->addAction(u"Allow Downloads"_s);
    PrintBackground1 = Advanced1->addAction(u"Print Background"_s);
    VisibleAreaOnly1 = Advanced1->addAction(u"Screenshot of Visible Area Only"_s);
    ScrollToEnd1 = Advanced1->addAction(u"Scroll to End to Trigger Lazy Loading"_s);
    for (QAction *item : {AllowDownloads1, PrintBackground1, VisibleAreaOnly1, ScrollToEnd1})
        item->setCheckable(true);
    PrintBackground1->setChecked(true);
    ScrollToEnd1->setChecked(true);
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

    // Each pair of radio buttons sits in its own container, which makes the pair exclusive.
    auto *orientation = new QWidget(panel);
    auto *orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->setContentsMargins(0, 0, 0, 0);
    RadioButtonPortrait = new QRadioButton(u"Portrait"_s, orientation);
    RadioButtonLandscape = new QRadioButton(u"Landscape"_s, orientation);
    orientationLayout->addWidget(RadioButtonPortrait);
    orientationLayout->addWidget(RadioButtonLandscape);
    RadioButtonPortrait->setChecked(true);
    row(3, new QLabel(u"Orientation:"_s, panel), {orientation});

    auto *naming = new QWidget(panel);
    auto *namingLayout = new QHBoxLayout(naming);
    namingLayout->setContentsMargins(0, 0, 0, 0);
    RadioButtonTitle = new QRadioButton(u"Title"_s, naming);
    RadioButtonCustom = new QRadioButton(u"Custom"_s, naming);
    namingLayout->addWidget(RadioButtonTitle);
    namingLayout->addWidget(RadioButtonCustom);
    RadioButtonTitle->setChecked(true);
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
    // The batch run that this button starts is not part of the program yet.
    ButtonStart->setEnabled(false);
    grid->addWidget(ButtonStart, 0, 2, 6, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addStretch(1);
    layout->addWidget(panel);
    setCentralWidget(central);
    resize(734, 642);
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
    if (theme == u"Dark"_s) {
        DarkTheme = true;
        Dark1->setChecked(true);
    } else if (theme == u"Light"_s) {
        Light1->setChecked(true);
    } else if (theme == u"Auto"_s) {
        DarkTheme = DarkModeIsActive();
        Automatic1->setChecked(true);
    }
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
