#pragma once

#include "app/folders.h"
#include "capture/tbatchsequencer.h"
#include "capture/tbrowserengine.h"

#include <QMainWindow>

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
class QTimer;
class QToolButton;
class TShutdownInhibitor;

// Whether the dark look is in force for this run; settled once at start-up.
extern bool DarkTheme;

// The folder last chosen in the destination-folder picker; never stored.
extern QString LastBrowseFolder;

// Private messages the window posts to itself.
enum : int {
    MsgShowDevTools = 0x8101,
    MsgHideDevTools = 0x8102,
    DevToolsResultMessage = 0x810E,
    MsgBrowserCreated = 0x8A03,
    MsgDestroyBrowserParent = 0x8A06,
};

// The main window. Every setting lives in one of its controls: the settings
// file is read into them once, while the window is created, and each control
// writes its own key back the moment it changes. The window closes only
// through the engine's close handshake: the first request hides it and asks
// the engine to close its browsers; it closes once none is left.
class TAppForm : public QMainWindow, public TBatchHost {
    Q_OBJECT
public:
    TAppForm(const TFolders &folders, TBrowserEngine *engine, int tickMs = TBatchSequencer::kTickMs,
             QWidget *parent = nullptr);
    ~TAppForm() override;

    // The parameters the program was started with, examined once the browser exists.
    QStringList CommandLineParameters;
    // 0; 1 when a command-line run was refused or ended without all its files;
    // 2 when the command line was invalid and no window could be used instead.
    int exitCode() const;

    // The free-message panel of the status bar; nothing while closing.
    void ShowStatusText(const QString &aText);
    TBatchSequencer *sequencer() const { return FSequencer; }
    bool canClose() const { return FCanClose; }

    // TBatchHost
    int entryCount() const override;
    QString entryAt(int index) const override;
    TCaptureSettings captureSettings() const override;
    QString dataFolder() const override;
    void showPanel(int panel, const QString &text) override;
    void showStatusText(const QString &text) override;
    void showErrorBox(const QString &title, const QString &text) override;
    void requestScreenshot() override;
    void showStartButton(const QString &caption, int imageIndex, bool enabled) override;
    void beep() override;
    void setBusyCursor(bool busy) override;
    void focusList() override;
    bool closing() const override;
    void exitApplication() override;

    // Selects the output format that an extension or stored format names;
    // an unknown one leaves the selection as it is.
    void OutputFormatAyarla(const QString &uzanti);

    // Appends every line of a list file; the list is unchanged when it cannot be read.
    void ListeYukle(const QString &dosyaadi);
    // Appends entries to the end of the list as one update.
    void AppendEntries(const QStringList &entries);
    // Puts an address the browser moved to into the address box's list and shows it.
    void AddToAddressHistory(const QString &url);
    // The list commands of the popup menu.
    void CutEntries();
    void CopyEntries();
    void PasteEntries();
    void DeleteEntries();
    void BrowseUrl();

    // Menus.
    QMenu *File1 = nullptr;
    QAction *AddHTMLFiles1 = nullptr;
    QAction *AddURLList1 = nullptr;
    QAction *Print1 = nullptr;
    QAction *PrintAll2 = nullptr;
    QAction *Start1 = nullptr;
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
    QAction *DevTools1 = nullptr;
    QAction *ResettoDefaults1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Help2 = nullptr;
    QAction *UpdateNotifications1 = nullptr;
    QAction *SendFeedback1 = nullptr;
    QAction *About1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenuPrintAll = nullptr;

    QToolButton *ButtonLoad = nullptr;
    QToolButton *ButtonSave = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QComboBox *URLCbx = nullptr;
    // Hosts the browser view; destroyed while closing.
    QWidget *CEFWindowParent1 = nullptr;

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

Q_SIGNALS:
    // The window has closed: the handshake is over and the program can end.
    void FormClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormCreate(const TFolders &folders);
    void FormShow();
    void Timer1Timer();
    void TimerParamTimer();
    void Chromium1AfterCreated(int browserId);
    void Chromium1Close(int browserId, TCloseBrowserAction *action);
    void Chromium1BeforeClose(int browserId);
    void Chromium1DevToolsMethodResult(bool success, const QVariantMap &result);
    void DevToolsResult(bool success);
    void buildMainArea();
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
    void ButtonLoadClick();
    void ButtonSaveClick();
    void AddHtmlFilesClick();
    void AddUrlListClick();
    void ThemeClick(const QString &value);
    void ResettoDefaults1Click();
    void Help2Click();
    void applyDarkStyle();
    void showThemeChecks();
    void buildCentral(QWidget *panel);

    TBrowserEngine *Chromium1;
    QString FExeFile;
    // The theme item that shows the stored choice: "Auto", "Dark", "Light" or none.
    QString FThemeTicked;
    TBatchSequencer *FSequencer = nullptr;
    TShutdownInhibitor *FShutdownInhibitor = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerParam = nullptr;
    // Set when a command line was refused: 1 for a refused run, 2 for an invalid command line.
    int FExitCode = 0;
    bool FHeadless = false;
    int FPendingMsgID = 0;
    QString FDevToolsMsgValue;
    QWidget *FMainArea = nullptr;
    bool FShown = false;
    bool FCanClose = false;
    bool FClosing = false;
    bool FBusyCursor = false;
    const QString FShutdownReason = QStringLiteral("VidoRarivav closing...");
    bool FHasShutdownReason = false;
};
