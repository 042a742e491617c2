#pragma once

#include "app/folders.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

// Whether the dark look is in force for this run; settled once at start-up.
extern bool DarkTheme;

// The folder last chosen in the destination-folder picker; never stored.
extern QString LastBrowseFolder;

// The main window. Every setting lives in one of its controls: the settings
// file is read into them once, while the window is created, and each control
// writes its own key back the moment it changes.
class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAppForm(const TFolders &folders, QWidget *parent = nullptr);

    // Selects the output format that an extension or stored format names;
    // an unknown one leaves the selection as it is.
    void OutputFormatAyarla(const QString &uzanti);

    // Menus.
    QMenu *File1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Advanced1 = nullptr;
    QMenu *Theme1 = nullptr;
    QAction *Automatic1 = nullptr;
    QAction *Dark1 = nullptr;
    QAction *Light1 = nullptr;
    QAction *AllowDownloads1 = nullptr;
    QAction *PrintBackground1 = nullptr;
    QAction *VisibleAreaOnly1 = nullptr;
    QAction *ScrollToEnd1 = nullptr;

    // Capture settings.
    QSpinBox *SpinEdit1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QRadioButton *RadioButtonPortrait = nullptr;
    QRadioButton *RadioButtonLandscape = nullptr;
    QRadioButton *RadioButtonTitle = nullptr;
    QRadioButton *RadioButtonCustom = nullptr;
    QLineEdit *EditFilename = nullptr;
    QCheckBox *CheckBoxDatetime = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QToolButton *ButtonStart = nullptr;

    // Status bar panels, left to right.
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;

private:
    void FormCreate(const TFolders &folders);
    void buildMenus();
    void buildSettingsPanel();
    void buildStatusBar();
    void connectSettingWriters();
    // The four menu toggles with the keys that store them.
    QList<std::pair<QAction *, QString>> menuToggles() const;
    void applyToggleSettings();
    void applyThemeSetting();
    void applyRemainingSettings(const QString &desktop);
    void writeSetting(const QString &key, const QString &value);
    void ButtonBrowseClick();
};
