#pragma once

#include "capture/tbrowserengine.h"

#include <QString>

#include <functional>
#include <memory>

// An engine the window's runs can capture with instead of the window's own
// browser, as the program's start-up offers it.
struct TEngineOffer {
    // Why it cannot be used; empty when it can.
    QString unavailable;
    // Its name for a menu ("Chromium 156 (system)"); asked for when first shown.
    std::function<QString()> caption;
    // A new engine for one run, its pages logged in as the window's browser
    // is now. It shows its page in the host its CreateBrowser is given.
    std::function<std::unique_ptr<TBrowserEngine>()> make;
};

// What the window's runs may capture with, as the start-up offers it.
struct TCaptureEngines {
    // The window's own browser's name for a menu ("Built-in browser (Chromium 102)").
    QString browserCaption;
    // The system's Chromium; not offered when it has no make.
    TEngineOffer system;
};
