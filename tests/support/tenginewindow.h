#pragma once

#include "engine/twebenginebrowser.h"
#include "ui/tappform.h"

#include <QTemporaryDir>

#include <memory>

// The main window over the real engine, shown, as the window tests drive it:
// its folders inside a temporary folder, ticks of 100 ms (the schedule is the
// same, only faster), a delay of 1 s and the output folder "out" in it.
struct TEngineWindow {
    QTemporaryDir dir;
    TWebEngineBrowser engine{QString()};
    std::unique_ptr<TAppForm> form;

    // settings: what settings.ini holds when the window opens. systemChromium:
    // the runs may capture with the system's Chromium, as the program offers it.
    explicit TEngineWindow(const QByteArray &settings = {}, bool systemChromium = false);
    // A path in the output folder.
    QString out(const QString &name) const;
};
