/*
 * Builds the main window's widget tree in one pass and records each control the rest of the
 * program needs in a TAppFormControls. BuildAppFormLayout runs the builders: menus, main area,
 * settings panel, status bar. The menus have to come first, because the Start button and the
 * folder button in the status bar reuse objects made there. The Qt parents own the widgets and
 * actions, so the record's pointers own nothing.
 */
#include "ui/tappformlayout.h"

#include "capture/outputformat.h"
#include "ui/imagelist.h"
#include "ui/tappformcontrols.h"
#include "ui/tstatuspanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// A page shipped inside the program, so that the first run works without a network.
const QString kSampleEntry = u"qrc:/sample/welcome.html"_s;

// Two radio buttons in a container of their own, which makes them exclusive
// of each other only; the first one is chosen.
QWidget *exclusivePair(QWidget *parent, QRadioButton *first, QRadioButton *second) {
    // The buttons come in without a parent, and the layout of this container adopts them. Qt makes
    // radio buttons exclusive among those with the same parent, so with the panel as their common
    // parent, choosing Title would clear Portrait.
    auto *pair = new QWidget(parent);
    auto *layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    first->setChecked(true);
    return pair;
}

// Items appear in the order they are added, so moving a line moves the item. PopupMenuPrintAll and
// OpenDestinationFolder1 are read by later builders and would still be null if this ran after
// them.
void buildMenus(QMainWindow &W, TAppFormControls &F) {
    F.File1 = W.menuBar()->addMenu(u"File"_s);
    F.AddHTMLFiles1 = F.File1->addAction(u"Add HTML Files"_s);
    F.AddURLList1 = F.File1->addAction(u"Add URL List"_s);
    F.File1->addSeparator();
    F.PageSetup1 = F.File1->addAction(u"Page Setup..."_s);
    F.Print1 = F.File1->addAction(AppImage(ImagePrinter), u"Print..."_s);
    F.PrintAll2 = F.File1->addAction(u"Print All"_s);
    F.File1->addSeparator();
    F.Start1 = F.File1->addAction(AppImage(ImageSignRight), u"Start"_s);
    F.OpenDestinationFolder1 = F.File1->addAction(u"Open Destination Folder"_s);
    F.File1->addSeparator();
    F.Exit1 = F.File1->addAction(AppImage(ImageExit), u"Exit"_s);

    F.Advanced1 = W.menuBar()->addMenu(u"Settings"_s);
    F.Theme1 = F.Advanced1->addMenu(u"Theme"_s);
    F.Automatic1 = F.Theme1->addAction(u"Automatic"_s);
    F.Theme1->addSeparator();
    F.Dark1 = F.Theme1->addAction(u"Dark"_s);
    F.Light1 = F.Theme1->addAction(u"Light"_s);
    // Being checkable does not make the three exclusive, and no action group is set here: checking
    // Dark leaves Light as it was.
    for (QAction *item : {F.Automatic1, F.Dark1, F.Light1})
        item->setCheckable(true);
    // Named with their versions when the menu opens.
    F.CaptureEngine1 = F.Advanced1->addMenu(u"Capture engine"_s);
    // TCaptureEngine makes these two checkable and exclusive, and hides the system one when there
    // is no factory for that engine.
    F.CaptureSystem1 = F.CaptureEngine1->addAction(u"Chromium (system)"_s);
    F.CaptureBuiltIn1 = F.CaptureEngine1->addAction(u"Built-in browser"_s);
    F.Advanced1->addSeparator();
    F.DevTools1 = F.Advanced1->addAction(u"DevTools"_s);
    F.DevTools1->setCheckable(true);
    F.Advanced1->addSeparator();
    F.AllowDownloads1 = F.Advanced1->addAction(u"Allow Downloads"_s);
    F.PrintBackground1 = F.Advanced1->addAction(u"Print Background"_s);
    F.VisibleAreaOnly1 = F.Advanced1->addAction(u"Screenshot of Visible Area Only"_s);
    F.ScrollToEnd1 = F.Advanced1->addAction(u"Scroll to End to Trigger Lazy Loading"_s);
    F.WaitFor1 = F.Advanced1->addAction(u"Wait for Element..."_s);
    F.CaptureDarkMode1 = F.Advanced1->addAction(u"Dark Mode for Captures"_s);
    for (QAction *item :
         {F.AllowDownloads1, F.PrintBackground1, F.VisibleAreaOnly1, F.ScrollToEnd1, F.CaptureDarkMode1})
        item->setCheckable(true);
    // Of the five items just made checkable, these two start on and the other three off.
    F.PrintBackground1->setChecked(true);
    F.ScrollToEnd1->setChecked(true);
    F.Advanced1->addSeparator();
    F.ResettoDefaults1 = F.Advanced1->addAction(u"Reset to Defaults"_s);

    F.Help1 = W.menuBar()->addMenu(u"Help"_s);
    F.Help2 = F.Help1->addAction(AppImage(ImageHelp), u"Online Help"_s);
    F.Help2->setShortcut(QKeySequence(Qt::Key_F1));
    // With application scope F1 also works while another window of the program is active; the
    // default scope would tie it to this window.
    F.Help2->setShortcutContext(Qt::ApplicationShortcut);
    F.Help1->addSeparator();
    F.UpdateNotifications1 = F.Help1->addAction(u"Update Notifications"_s);
    F.UpdateNotifications1->setCheckable(true);
    F.Help1->addSeparator();
    F.Messages1 = F.Help1->addAction(u"Messages..."_s);
    F.SendFeedback1 = F.Help1->addAction(AppImage(ImageFeedback), u"Send &Feedback..."_s);
    F.About1 = F.Help1->addAction(AppImage(ImageAbout), u"&About..."_s);

    // This menu is not in the menu bar; it opens from the arrow of the Start button. PrintAll1 is
    // an action separate from PrintAll2 in the File menu, so enabling or disabling one leaves the
    // other unchanged.
    F.PopupMenuPrintAll = new QMenu(&W);
    F.PrintAll1 = F.PopupMenuPrintAll->addAction(AppImage(ImagePrinter), u"Print All"_s);
}

// Returns the outer of two nested splitters: Splitter2 holds Splitter1 and the DevTools pane, and
// Splitter1 holds the list side and the browser side. The caller only has to place that one
// widget.
QWidget *buildMainArea(QMainWindow &W, TAppFormControls &F) {
    auto *left = new QWidget(&W);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    F.ButtonLoad = new QToolButton(left);
    F.ButtonLoad->setIcon(AppImage(ImageFolder48));
    F.ButtonLoad->setToolTip(u"Load List From File..."_s);
    F.ButtonSave = new QToolButton(left);
    F.ButtonSave->setIcon(AppImage(ImageFloppy48));
    F.ButtonSave->setToolTip(u"Save List Into File..."_s);
    // The accessible name is the tooltip without its last three characters, so "Load List From
    // File..." becomes "Load List From File". A tooltip that doesn't end in three dots would lose
    // letters.
    for (QToolButton *b : {F.ButtonLoad, F.ButtonSave}) {
        // An icon alone names nothing to a screen reader.
        b->setAccessibleName(b->toolTip().chopped(3));
        b->setFixedSize(26, 26);
        b->setIconSize(QSize(18, 18));
        bar->addWidget(b);
    }
    F.Button3 = new QPushButton(u"Add HTML Files"_s, left);
    F.Button4 = new QPushButton(u"Add URL List"_s, left);
    for (QPushButton *b : {F.Button3, F.Button4}) {
        b->setFixedWidth(140);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    leftLayout->addLayout(bar);

    F.ListBox1 = new QListWidget(left);
    F.ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries can hold very long addresses; uniform rows keep a large list fast.
    F.ListBox1->setUniformItemSizes(true);
    F.ListBox1->addItem(kSampleEntry);
    // With this policy the list opens no menu itself but emits customContextMenuRequested;
    // PopupMenu1 appears only when a slot pops it up.
    F.ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(F.ListBox1);

    F.PopupMenu1 = new QMenu(&W);
    // The desktop's own edit icons, ours where it has none.
    const auto edit = [&F](const QString &caption, const QString &icon, int fallback) {
        return F.PopupMenu1->addAction(ThemedAppImage(icon, fallback), caption);
    };
    F.BrowseURL1 = F.PopupMenu1->addAction(u"Browse URL"_s);
    F.PopupMenu1->addSeparator();
    F.Cut1 = edit(u"Cut"_s, u"edit-cut"_s, ImageCut);
    F.Copy1 = edit(u"Copy"_s, u"edit-copy"_s, ImageCopy);
    F.Paste1 = edit(u"Paste"_s, u"edit-paste"_s, ImagePaste);
    F.Delete1 = edit(u"Delete"_s, u"edit-delete"_s, ImageDelete);
    F.PopupMenu1->addSeparator();
    F.SelectAll1 = F.PopupMenu1->addAction(u"Select All"_s);

    auto *browserArea = new QWidget(&W);
    auto *browserLayout = new QVBoxLayout(browserArea);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->setSpacing(0);
    F.URLCbx = new QComboBox(browserArea);
    F.URLCbx->setEditable(true);
    // Enter must not add the typed text to the list by itself. TBrowserHost adds the addresses the
    // browser really moved to, and skips those already listed.
    F.URLCbx->setInsertPolicy(QComboBox::NoInsert);
    F.URLCbx->setFixedHeight(22);
    browserLayout->addWidget(F.URLCbx);
    // The hovered-link label and the run view are made children of this widget and are deleted
    // with it. Code that runs during closing has to check the pointer first.
    F.CEFWindowParent1 = new QWidget(browserArea);
    F.CEFWindowParent1->setMinimumSize(150, 150);
    // The theme's page colour until the browser shows a page.
    F.CEFWindowParent1->setBackgroundRole(QPalette::Base);
    // A plain child widget paints no background of its own, so the role set above shows only with
    // this on.
    F.CEFWindowParent1->setAutoFillBackground(true);
    browserLayout->addWidget(F.CEFWindowParent1, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, &W);
    splitter->setObjectName(u"Splitter1"_s);
    splitter->setHandleWidth(5);
    splitter->addWidget(left);
    splitter->addWidget(browserArea);
    // Extra width goes to the browser side, and the list keeps its own when the window grows.
    splitter->setStretchFactor(1, 1);
    // 350 + 384 = 734, the width the window is given below. The handle and the margins take some
    // of that, so the splitter shares out what is left in this proportion.
    splitter->setSizes({350, 384});

    F.Splitter2 = new QSplitter(Qt::Horizontal, &W);
    F.Splitter2->setObjectName(u"Splitter2"_s);
    F.Splitter2->setHandleWidth(5);
    F.Splitter2->addWidget(splitter);
    F.DevTools = new QWidget(F.Splitter2);
    F.DevTools->setObjectName(u"DevTools"_s);
    F.Splitter2->addWidget(F.DevTools);
    F.Splitter2->setStretchFactor(0, 1);
    // The user can't drag the pane down to no width, which would leave it shown but invisible.
    F.Splitter2->setCollapsible(1, false);
    // A hidden child takes no room in a splitter and its handle goes too, so the inner splitter
    // fills the width.
    F.DevTools->hide();

    return F.Splitter2;
}

// Lays out six rows in a grid: labels in column 0, controls in column 1, and the Start button in
// column 2 beside them all. The height is fixed, so a taller window gives its extra room to the
// main area.
QWidget *buildSettingsPanel(QMainWindow &W, TAppFormControls &F) {
    auto *panel = new QWidget(&W);
    panel->setFixedHeight(191);
    auto *grid = new QGridLayout(panel);

    // Adds one row. The label may be any widget, as the check box in row 1 shows, or null to leave
    // column 0 empty. The stretch at the end keeps the controls together at the left.
    auto row = [&](int r, QWidget *label, std::initializer_list<QWidget *> controls) {
        if (label)
            grid->addWidget(label, r, 0);
        auto *line = new QHBoxLayout;
        for (QWidget *c : controls)
            line->addWidget(c);
        line->addStretch(1);
        grid->addLayout(line, r, 1);
    };

    F.SpinEdit1 = new QSpinBox(panel);
    // The delay can't be zero: the spin box clamps a smaller value to 1.
    F.SpinEdit1->setRange(1, 999999999);
    F.SpinEdit1->setValue(3);
    row(0, new QLabel(u"Delay after page load:"_s, panel), {F.SpinEdit1, new QLabel(u"(second)"_s, panel)});

    F.CheckBox1 = new QCheckBox(u"Auto-click link:"_s, panel);
    F.Edit2 = new QLineEdit(u"Read more"_s, panel);
    row(1, F.CheckBox1, {F.Edit2});

    F.ComboBox1 = new QComboBox(panel);
    // The entries follow the order of OutputFormats, and the first one is current until another is
    // set.
    F.ComboBox1->addItems(OutputFormats());
    F.CheckBoxArchive = new QCheckBox(u"Archive (WACZ)"_s, panel);
    F.CheckBoxArchive->setToolTip(
        u"Also keep what every page sent and received, with the files made of it, in one "
        u"WACZ archive in the destination folder (captures with the system's Chromium)"_s);
    row(2, new QLabel(u"Output format:"_s, panel), {F.ComboBox1, F.CheckBoxArchive});

    F.RadioButtonPortrait = new QRadioButton(u"Portrait"_s);
    F.RadioButtonLandscape = new QRadioButton(u"Landscape"_s);
    row(3, new QLabel(u"Orientation:"_s, panel),
        {exclusivePair(panel, F.RadioButtonPortrait, F.RadioButtonLandscape)});

    F.RadioButtonTitle = new QRadioButton(u"Title"_s);
    F.RadioButtonCustom = new QRadioButton(u"Custom"_s);
    QWidget *naming = exclusivePair(panel, F.RadioButtonTitle, F.RadioButtonCustom);
    F.EditFilename = new QLineEdit(u"Screenshot"_s, panel);
    F.CheckBoxDatetime = new QCheckBox(u"Include Datetime"_s, panel);
    // Title is the chosen button, so the fields for a custom name start hidden. Being hidden
    // explicitly, they stay so when the panel is shown, and choosing Custom has to show them.
    F.EditFilename->setVisible(false);
    F.CheckBoxDatetime->setVisible(false);
    row(4, new QLabel(u"Output filename:"_s, panel), {naming, F.EditFilename, F.CheckBoxDatetime});

    F.Edit1 = new QLineEdit(panel);
    F.Edit1->setMinimumWidth(300);
    F.ButtonBrowse = new QPushButton(u"Browse..."_s, panel);
    row(5, new QLabel(u"Destination directory:"_s, panel), {F.Edit1, F.ButtonBrowse});

    F.ButtonStart = new QToolButton(panel);
    F.ButtonStart->setText(u"Start"_s);
    QFont bold = F.ButtonStart->font();
    bold.setBold(true);
    F.ButtonStart->setFont(bold);
    F.ButtonStart->setMinimumSize(120, 40);
    F.ButtonStart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click on the button itself triggers it, and only the arrow opens the menu. setMenu does
    // not take ownership; the menu stays a child of the window.
    F.ButtonStart->setPopupMode(QToolButton::MenuButtonPopup);
    F.ButtonStart->setMenu(F.PopupMenuPrintAll);
    // Starts at row 0, column 2 and spans six rows and one column, which puts the button level
    // with the last row. A seventh row would need a span of 7.
    grid->addWidget(F.ButtonStart, 0, 2, 6, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    return panel;
}

void buildStatusBar(QMainWindow &W, TAppFormControls &F) {
    using TWidth = TStatusPanel::TWidth;
    F.StatusPanel0 = new TStatusPanel(TWidth::Fixed, 122, &W);
    // The run's step needs its room only while a run goes; the messages take the rest.
    F.StatusPanel1 = new TStatusPanel(TWidth::FixedWhileShowing, 400, &W);
    F.StatusPanel2 = new TStatusPanel(TWidth::Rest, 50, &W);
    W.statusBar()->addWidget(F.StatusPanel0);
    W.statusBar()->addWidget(F.StatusPanel1);
    W.statusBar()->addWidget(F.StatusPanel2, 1);
    F.ButtonOpenFolder = new QToolButton(&W);
    // The button takes its text and enabled state from the menu's action and triggers that same
    // action, so the two can't drift apart.
    F.ButtonOpenFolder->setDefaultAction(F.OpenDestinationFolder1);
    F.ButtonOpenFolder->setAutoRaise(true);
    F.ButtonOpenFolder->hide();
    W.statusBar()->addPermanentWidget(F.ButtonOpenFolder);
}

} // namespace

// Meant for one call per window: a second would add the menus and panels again and overwrite the
// pointers to the first set.
void BuildAppFormLayout(QMainWindow &W, TAppFormControls &F) {
    buildMenus(W, F);
    QWidget *mainArea = buildMainArea(W, F);
    QWidget *panel = buildSettingsPanel(W, F);
    auto *central = new QWidget(&W);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(mainArea, 1);
    layout->addWidget(panel);
    W.setCentralWidget(central);
    W.resize(734, 642);
    // The size must be set before this. For a window of 734 by 642 the centre is (366, 320); on a
    // free area of 1920 by 1040 at the origin, centred at (959, 519), the window moves to (593,
    // 199). Without a screen the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        W.move(screen->availableGeometry().center() - W.rect().center());
    buildStatusBar(W, F);
}
