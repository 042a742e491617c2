#pragma once

#include "capture/captureoptions.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTimer;
class TBatchSequencer;
class TWaczRecorder;
class TBrowserEngine;
class TListCommands;
class TReporter;

// The controls a command line sets, as a user would.
struct TCommandLineControls {
    QLineEdit *Edit1;
    QRadioButton *RadioButtonCustom;
    QLineEdit *EditFilename;
    QComboBox *ComboBox1;
};

// One address captured unattended: the command line is examined once, as
// soon as the browser exists, the list and the output settings are pointed
// at it, a run of one entry starts, and its end closes the program.
class TCommandLineRun : public QObject {
    Q_OBJECT
public:
    // A page that has not loaded by then is given up: nobody is there to stop it.
    static constexpr int kLoadTimeoutMs = 120'000;

    // headless: no user can see the window, so an invalid command line ends the program.
    TCommandLineRun(TBatchSequencer *sequencer, TBrowserEngine *engine, TReporter *reporter,
                    TListCommands *list, const TCommandLineControls &controls, bool headless,
                    std::function<void()> exitApplication, QObject *parent);

    // The parameters the program was started with.
    void setParameters(const QStringList &parameters) { FParameters = parameters; }
    // What its capture options ask (the switches before "-input").
    void setCapture(const TCaptureOptions &capture) { FCapture = capture; }
    // How long its page is given, when the command line says (else kLoadTimeoutMs).
    void setTimeout(int timeoutMs) { FTimeoutMs = timeoutMs; }
    // 0; 1 when a command-line run was refused or ended without all its files;
    // 2 when the command line was invalid and no window could be used instead,
    // or the engine cannot follow its capture options.
    ~TCommandLineRun() override;
    int exitCode() const;

private:
    void TimerParamTimer();

    TBatchSequencer *FSequencer;
    TBrowserEngine *Chromium1;
    TReporter *FReporter;
    TListCommands *FList;
    TCommandLineControls FControls;
    bool FHeadless;
    std::function<void()> FExitApplication;
    QTimer *TimerParam;
    QStringList FParameters;
    TCaptureOptions FCapture;
    // The run's archive (--archive, or an output named .wacz), finished as the run ends.
    std::unique_ptr<TWaczRecorder> FArchive;
    int FTimeoutMs = kLoadTimeoutMs;
    int FExitCode = 0;
    // The command line's run was started: its end, and any run's after it, ends the program.
    bool FRan = false;
};
