#pragma once

#include "capture/captureoptions.h"

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class TPageSetupDialog;
class TSettingsBinding;

// The controls of the window's page setup and page readiness.
struct TPageSetupControls {
    QWidget *window;
    QAction *PageSetup1;
    QAction *WaitFor1;
    QAction *CaptureDarkMode1;
};

// What the window's runs ask of a page beyond the format, kept in
// settings.ini as the other settings are: File > Page Setup (paper, margins,
// scale, a header with the title and a footer with the page numbers),
// Settings > Wait for Element (a CSS selector the page must show before it
// is captured) and Settings > Dark Mode for Captures.
class TPageSetup : public QObject {
    Q_OBJECT
public:
    TPageSetup(TSettingsBinding *settings, const TPageSetupControls &controls, QObject *parent = nullptr);

    // The capture options the settings make.
    TCaptureOptions captureOptions() const;

private:
    void PageSetup1Click();
    void WaitFor1Click();

    TSettingsBinding *FSettings;
    TPageSetupControls FControls;
    QPointer<TPageSetupDialog> FDialog;
};
