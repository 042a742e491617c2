#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TDevToolsPipe;
struct TEngineOptions;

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

// The system's Chromium for one run: what it prints goes to the engine's log
// (from now on, as what the libraries print), its profile is a folder of the
// run's own, and the window's logins are handed to it unless withLogins is
// false. What stands in the way of the logins is said, and the run goes on.
class TRunChromium {
public:
    TRunChromium(const TEngineOptions &options, bool noSandbox, bool withLogins);
    ~TRunChromium();
    TDevToolsPipe *pipe() const { return FPipe.get(); }

private:
    QTemporaryDir FProfile;
    std::unique_ptr<TDevToolsPipe> FPipe;
};
