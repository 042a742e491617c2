#pragma once

#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QToolButton;
class QWidget;
class TStatusPanel;

// The main window's menus and controls, named as the window knows them.
struct TAppFormControls {
    // Menus.
    QMenu *File1 = nullptr;
    QAction *AddHTMLFiles1 = nullptr;
    QAction *AddURLList1 = nullptr;
    QAction *Print1 = nullptr;
    QAction *PageSetup1 = nullptr;
    QAction *PrintAll2 = nullptr;
    QAction *Start1 = nullptr;
    QAction *OpenDestinationFolder1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Advanced1 = nullptr;
    QMenu *Theme1 = nullptr;
    QAction *Automatic1 = nullptr;
    QAction *Dark1 = nullptr;
    QAction *Light1 = nullptr;
    QMenu *CaptureEngine1 = nullptr;
    QAction *CaptureSystem1 = nullptr;
    QAction *CaptureBuiltIn1 = nullptr;
    QAction *AllowDownloads1 = nullptr;
    QAction *PrintBackground1 = nullptr;
    QAction *VisibleAreaOnly1 = nullptr;
    QAction *ScrollToEnd1 = nullptr;
    QAction *WaitFor1 = nullptr;
    QAction *CaptureDarkMode1 = nullptr;
    QAction *DevTools1 = nullptr;
    QAction *ResettoDefaults1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Help2 = nullptr;
    QAction *UpdateNotifications1 = nullptr;
    QAction *Messages1 = nullptr;
    QAction *SendFeedback1 = nullptr;
    QAction *About1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *BrowseURL1 = nullptr;
    QAction *Cut1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *Paste1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *SelectAll1 = nullptr;
    QMenu *PopupMenuPrintAll = nullptr;
    QAction *PrintAll1 = nullptr;

    QToolButton *ButtonLoad = nullptr;
    QToolButton *ButtonSave = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QComboBox *URLCbx = nullptr;
    // Hosts the browser view; destroyed while closing.
    QPointer<QWidget> CEFWindowParent1;
    // The DevTools pane at the right and the splitter that sizes it; hidden
    // until the pane is asked for.
    QSplitter *Splitter2 = nullptr;
    QWidget *DevTools = nullptr;

    // Capture settings.
    QSpinBox *SpinEdit1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QCheckBox *CheckBoxArchive = nullptr;
    QRadioButton *RadioButtonPortrait = nullptr;
    QRadioButton *RadioButtonLandscape = nullptr;
    QRadioButton *RadioButtonTitle = nullptr;
    QRadioButton *RadioButtonCustom = nullptr;
    QLineEdit *EditFilename = nullptr;
    QCheckBox *CheckBoxDatetime = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QToolButton *ButtonStart = nullptr;
    // In the status bar once a run has ended.
    QToolButton *ButtonOpenFolder = nullptr;

    // Status bar panels, left to right.
    TStatusPanel *StatusPanel0 = nullptr;
    TStatusPanel *StatusPanel1 = nullptr;
    TStatusPanel *StatusPanel2 = nullptr;
    // The left and right halves, side by side.
    QWidget *FMainArea = nullptr;
};
