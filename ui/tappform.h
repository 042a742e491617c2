#pragma once

#include "app/folders.h"
#include "capture/engineoffer.h"
#include "capture/tbatchsequencer.h"
#include "ui/tappformcontrols.h"

#include <QMainWindow>

#include <functional>

class TAppCommands;
class TPageSetup;
class TBrowserEngine;
class TBrowserContextMenu;
class TBrowserHost;
class TCaptureEngine;
class TClientCertificates;
class TDevToolsPane;
class TDownloads;
class TPermissionPrompt;
class TPopupWindows;
class TCommandLineRun;
class TEngineLifecycle;
class TListCommands;
class TMessageLog;
class TPrintCommands;
class TUpdateWatch;
class TReporter;
class TRunHost;
class TSettingsBinding;

// The folder last chosen in the destination-folder picker; never stored.
extern QString LastBrowseFolder;

// The main window. It holds the controls and owns the components that do the
// work, each given what it needs: the settings binding, the theme and help
// commands, the list commands, the run host with the batch sequencer, the
// command-line run, the engine life cycle with its close handshake, the
// capture engine of the runs, the browser host with the DevTools pane, the context menu, downloads,
// permission questions, client certificates and pop-up windows, the printing
// commands and the update watch; the About and feedback windows are made on
// demand. The window itself only wires them together.
class TAppForm : public QMainWindow, public TAppFormControls {
    Q_OBJECT
public:
    // restart: starts a new copy of the program and closes this one; by
    // default the real program is started again. engines: what the runs may
    // capture with besides the window's browser.
    TAppForm(const TFolders &folders, TBrowserEngine *engine, int tickMs = TBatchSequencer::kTickMs,
             std::function<void()> restart = {}, TCaptureEngines engines = {}, QWidget *parent = nullptr);
    ~TAppForm() override;

    // The parameters the program was started with, examined once the browser exists.
    void setCommandLineParameters(const QStringList &parameters);
    // What a one-shot's switches ask beyond its addresses: capture options, and its time-out (0: its own).
    void setCommandLineCapture(const TCaptureOptions &capture, double timeoutSeconds = 0);
    // What the process ends with: see TCommandLineRun::exitCode.
    int exitCode() const;

    // The free-message panel of the status bar; nothing while closing.
    void ShowStatusText(const QString &aText);
    bool canClose() const;

    TBatchSequencer *sequencer() const { return FSequencer; }
    TListCommands *listCommands() const { return FListCommands; }
    TUpdateWatch *updateWatch() const { return FUpdateWatch; }
    TBrowserHost *browserHost() const { return FBrowserHost; }
    TDevToolsPane *devToolsPane() const { return FDevToolsPane; }
    TPopupWindows *popupWindows() const { return FPopups; }
    // Whether nobody can answer a question now: a command line, no display, or a run going.
    bool unattended() const;
    // A message for the user: panel 2, the messages kept since the start
    // and, on the command line, stderr.
    void Tell(const QString &text);
    TMessageLog *messageLog() const { return FMessages; }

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
    void FormCreate(const TFolders &folders, TBrowserEngine *engine, int tickMs,
                    std::function<void()> restart, TCaptureEngines engines);
    void createBrowserComponents(const TFolders &folders, TBrowserEngine *engine);
    void wireCommands();
    void ButtonBrowseClick();
    QString FExeFile;
    QString FExeFolder;
    TReporter *FReporter = nullptr;
    TMessageLog *FMessages = nullptr;
    TSettingsBinding *FSettings = nullptr;
    TAppCommands *FAppCommands = nullptr;
    TListCommands *FListCommands = nullptr;
    TRunHost *FRunHost = nullptr;
    TPageSetup *FPageSetup = nullptr;
    TBatchSequencer *FSequencer = nullptr;
    TCommandLineRun *FCommandLine = nullptr;
    TEngineLifecycle *FLifecycle = nullptr;
    TBrowserHost *FBrowserHost = nullptr;
    TCaptureEngine *FCaptureEngine = nullptr;
    TDevToolsPane *FDevToolsPane = nullptr;
    TBrowserContextMenu *FContextMenu = nullptr;
    TDownloads *FDownloads = nullptr;
    TPermissionPrompt *FPermissions = nullptr;
    TClientCertificates *FCertificates = nullptr;
    TPopupWindows *FPopups = nullptr;
    TPrintCommands *FPrintCommands = nullptr;
    TUpdateWatch *FUpdateWatch = nullptr;
    bool FShown = false;
};
