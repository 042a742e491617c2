#pragma once

#include <QString>

// Which engine an unattended capture renders with: the one asked for
// ("chromium" or "embedded"), or, when none is, the system's Chromium where
// it is installed and the embedded engine otherwise. notice, when not
// empty, is the one line that tells the user the embedded engine was taken
// for want of the other, and what that means.
struct TEngineChoice {
    bool chromium = true;
    QString notice;
};

TEngineChoice ChooseEngine(const QString &asked);

// The line said whenever pages run without a sandbox, empty when they keep one.
QString SandboxNotice(bool chromium, bool noSandbox, bool runningAsRoot);
