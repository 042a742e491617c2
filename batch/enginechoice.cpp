#include "batch/enginechoice.h"

#include "chromium/devtoolspipe.h"

#include <QFileInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace Qt::Literals::StringLiterals;

TEngineChoice ChooseEngine(const QString &asked) {
    TEngineChoice choice;
    if (!asked.isEmpty()) {
        choice.chromium = asked == u"chromium"_s;
        return choice;
    }
    const QString executable = TDevToolsPipe::DefaultExecutable();
    choice.chromium = !executable.isEmpty() && QFileInfo(executable).isExecutable();
    if (!choice.chromium)
        choice.notice =
            u"the pages render with the embedded engine (Chromium %1, which gets no security fixes): no "
            u"system Chromium was found; install the chromium package, or say --engine embedded"_s.arg(
                QLatin1String(qWebEngineChromiumVersion()));
    return choice;
}

QString SandboxNotice(bool chromium, bool noSandbox, bool runningAsRoot) {
    if (chromium)
        return noSandbox ? u"Chromium runs without its sandbox (--no-sandbox)"_s : QString();
    return runningAsRoot ? u"running as root, so the embedded engine's pages run without a sandbox "
                           u"(--engine chromium keeps one)"_s
                         : QString();
}
