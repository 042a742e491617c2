#pragma once

#include "capture/engineoffer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QWidget;
class TBatchSequencer;
class TBrowserHost;
class TSettingsBinding;

// The controls of the choice, and where the run's page is shown.
struct TCaptureEngineControls {
    // Settings, whose opening names the engines with their versions.
    QMenu *Advanced1;
    QMenu *CaptureEngine1;
    QAction *CaptureSystem1;
    QAction *CaptureBuiltIn1;
    QWidget *CEFWindowParent1;
};

// Which engine the window's runs (Start, Print All) capture with, as
// Settings > Capture engine says: the window's own browser, or the system's
// Chromium the start-up offers. A run on the system's Chromium gets a new one
// at its start, logged in as the window's browser is then; its page is shown
// over the window's browser while the run goes; it ends when the run ends or
// the window closes, and the window's browser shows again, on its page. A
// run the command line started keeps the engine the command line chose.
class TCaptureEngine : public QObject {
    Q_OBJECT
public:
    TCaptureEngine(TBrowserEngine *browser, TCaptureEngines engines, TBatchSequencer *sequencer,
                   TBrowserHost *browserHost, TSettingsBinding *settings,
                   const TCaptureEngineControls &controls, QObject *parent);
    ~TCaptureEngine() override;

    // The window is closing: the run's Chromium ends now.
    void ClosingStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the next run captures with the system's Chromium.
    bool systemChosen() const;
    void runStarted();
    void runEnded();
    // Hands the run back to the window's browser; the run's engine goes.
    void dropRunEngine(bool now);
    void nameEngines();

    TBrowserEngine *FBrowser;
    TCaptureEngines FEngines;
    TBatchSequencer *FSequencer;
    TBrowserHost *FBrowserHost;
    TSettingsBinding *FSettings;
    TCaptureEngineControls FControls;
    // Over the browser area while a run shows the system engine's page.
    QPointer<QWidget> FRunView;
    std::unique_ptr<TBrowserEngine> FRunEngine;
};
