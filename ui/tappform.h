#pragma once

#include "app/folders.h"
#include "capture/tbatchsequencer.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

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
class QToolButton;
class TAppCommands;
class TBrowserEngine;
class TBrowserHost;
class TCommandLineRun;
class TEngineLifecycle;
class TListCommands;
class TReporter;
class TRunHost;
class TSettingsBinding;

// The folder last chosen in the destination-folder picker; never stored.
extern QString LastBrowseFolder;

// The main window. It holds the controls and owns the components that do the
// work, each given what it needs: the settings binding, the theme and help
// commands, the list commands, the run host with the batch sequencer, the
// command-line run, the engine life cycle with its close handshake, and the
// browser host. The window itself only wires them together.
class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    // restart: starts a new copy of the program and closes this one; by
    // default the real program is started again.
    TAppForm(const TFolders &folders, TBrowserEngine *engine, int tickMs = TBatchSequencer::kTickMs,
             std::function<void()> restart = {}, QWidget *parent = nullptr);
    ~TAppForm() override;

    // The parameters the program was started with, examined once the browser exists.
    void setCommandLineParameters(const QStringList &parameters);
    // What the process ends with: see TCommandLineRun::exitCode.
    int exitCode() const;

    // The free-message panel of the status bar; nothing while closing.
    void ShowStatusText(const QString &aText);
    bool canClose() const;

    TBatchSequencer *sequencer() const { return FSequencer; }
    TListCommands *listCommands() const { return FListCommands; }
    TBrowserHost *browserHost() const { return FBrowserHost; }
    TSettingsBinding *settings() const { return FSettings; }
    TAppCommands *appCommands() const { return FAppCommands; }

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
    QAction *BrowseURL1 = nullptr;
    QAction *Cut1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *Paste1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *SelectAll1 = nullptr;
    QMenu *PopupMenuPrintAll = nullptr;

    QToolButton *ButtonLoad = nullptr;
    QToolButton *ButtonSave = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QComboBox *URLCbx = nullptr;
    // Hosts the browser view; destroyed while closing.
    QPointer<QWidget> CEFWindowParent1;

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
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const TFolders &folders, TBrowserEngine *engine, std::function<void()> restart);
    void wireCommands();
    void ButtonBrowseClick();
    // Runs a command of the window; an error it raises is shown in a box.
    void guarded(const std::function<void()> &command);

    int FTickMs;
    QString FExeFile;
    TReporter *FReporter = nullptr;
    TSettingsBinding *FSettings = nullptr;
    TAppCommands *FAppCommands = nullptr;
    TListCommands *FListCommands = nullptr;
    TRunHost *FRunHost = nullptr;
    TBatchSequencer *FSequencer = nullptr;
    TCommandLineRun *FCommandLine = nullptr;
    TEngineLifecycle *FLifecycle = nullptr;
    TBrowserHost *FBrowserHost = nullptr;
    bool FShown = false;
};
