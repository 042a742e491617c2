/*
 * Settles which engine an unattended run uses, words the notices that go with the choice, and
 * readies the system's Chromium for the run. ChooseEngine and SandboxNotice just return their
 * answers, while TRunChromium's constructor acts: it redirects standard error, reads the cookies
 * and creates the pipe.
 */
#include "batch/enginechoice.h"

#include "app/programoutput.h"
#include "chromium/devtoolspipe.h"
#include "engine/profilecookies.h"
#include "engine/tengineapp.h"

#include <QDir>
#include <QFileInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace Qt::Literals::StringLiterals;

TEngineChoice ChooseEngine(const QString &asked) {
    TEngineChoice choice;
    if (!asked.isEmpty()) {
        // An explicit choice is not checked against what is installed, and a word other than
        // chromium means the embedded engine.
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

TRunChromium::TRunChromium(const TEngineOptions &options, bool noSandbox, bool withLogins) {
    QDir().mkpath(QFileInfo(options.logFile).absolutePath());
    SendStandardErrorTo(options.logFile);
    TChromiumLaunch launch{
        TDevToolsPipe::DefaultExecutable(), FProfile.path(), options.logFile, noSandbox, {}};
    QString error;
    if (withLogins && !ReadProfileCookies(options.cacheFolder, &launch.cookies, &error))
        SayLine(error + u"; the pages load without the window's logins"_s);
    // FProfile is declared before FPipe, so on destruction the pipe goes first and the profile
    // folder is removed after it.
    FPipe = std::make_unique<TDevToolsPipe>(launch);
    QObject::connect(FPipe.get(), &TDevToolsPipe::cookiesRefused, [](const QString &reason) {
        SayLine(u"Chromium did not take the window's logins: "_s + reason);
    });
}

// Defined here because unique_ptr needs the whole TDevToolsPipe to delete it, and the header
// merely declares that class.
TRunChromium::~TRunChromium() = default;
