#include "ui/startup.h"

#include "app/apperror.h"
#include "app/folders.h"
#include "app/instancelock.h"
#include "app/programoutput.h"
#include "app/signalbridge.h"
#include "app/versioninfo.h"
#include "batch/batchmain.h"
#include "batch/batchoptions.h"
#include "engines/tenginefactory.h"
#include "ui/commandline.h"
#include "ui/tappform.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without this check Qt stops with a plugin error that does not tell a user
// what is actually missing.
bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// An X display that is named but does not answer makes Qt abort with advice
// to reinstall; a user is better served by being told which display failed.
bool xDisplayUnreachable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((!platform.isEmpty() && platform != "xcb") || qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed;
}

} // namespace

int RunGlintpage(int argc, char **argv) {
    // The unattended batch has a command line of its own and no window.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const TOneShotSwitches oneShot = TakeOneShotSwitches(&arguments);
    if (!oneShot.error.isEmpty()) {
        SayLine(oneShot.error);
        return 2;
    }
    if (!oneShot.taken && IsBatchCommandLine(arguments))
        return RunBatch(argc, argv, arguments);
    TSignalBridge::Catch();
    // A one-shot capture with the system's Chromium needs no window: the
    // page is Chromium's, and nothing of it could be shown.
    const bool capturing = ParseCommandLine(arguments).valid;
    const TEngineChoice engine = capturing ? ChooseEngine(oneShot.engine) : TEngineChoice{false, QString()};
    if (engine.chromium && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!displayAvailable()) {
        std::fputs(
            "glintpage: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a desktop session, or set QT_QPA_PLATFORM=offscreen to run without a window.\n",
            stderr);
        return 1;
    }
    if (xDisplayUnreachable()) {
        std::fprintf(stderr, "glintpage: the display \"%s\" cannot be opened.\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }
    EnsureHomeFolder();
    const TFolders folders = TFolders::fromSystem();
    TEXEVersionData identity;
    try {
        // The engine's per-user folder is named like the data folder, from
        // the version block, and must be known before the engine starts.
        identity = ReadEXEVersionData(folders.exeFile);
    } catch (const TAppError &e) {
        std::fprintf(stderr, "glintpage: %s\n", e.what());
        return 1;
    }
    TEngineFactory engines(folders, identity.CompanyName, identity.ProductName);
    if (!engine.notice.isEmpty())
        SayLine(engine.notice);
    if (const QString notice = engines.sandboxNotice(engine.chromium, oneShot.noSandbox);
        capturing && !notice.isEmpty())
        SayLine(notice);
    if (engine.chromium) {
        engines.prepareChromium(oneShot.noSandbox, false);
    } else {
        QString error;
        if (!engines.prepareEmbedded(&error)) {
            std::fprintf(stderr, "glintpage: %s\n", qPrintable(error));
            return 1;
        }
    }
    // The identity comes from the version block, which the build makes from one place.
    CreateInstanceLock(identity.CompanyName + u'_' + identity.ProductName);

    QApplication app(argc, argv);
    // No display name: Qt would append it to every window's caption.
    QApplication::setApplicationName(identity.ProductName);
    QApplication::setApplicationVersion(identity.FileVersion);
    // A one-shot's Chromium starts while the window it needs is built.
    engines.warmUp();

    try {
        // The browsers go before the application object does, whichever way this block is left.
        const std::unique_ptr<TEngineFactory, void (*)(TEngineFactory *)> browsers(
            &engines, [](TEngineFactory *factory) { factory->closeBrowsers(); });
        TBrowserEngine *browser = engines.mainBrowser();
        TAppForm form(folders, browser, TBatchSequencer::kTickMs, {}, engines.captureEngines());
        // Qt's own options (-platform, -style, ...) are Qt's: its list is the one
        // without them, and the switches taken above are taken from it again.
        QStringList parameters = QCoreApplication::arguments().mid(1);
        TakeOneShotSwitches(&parameters);
        form.setCommandLineParameters(parameters);
        form.setCommandLineCapture(oneShot.capture, oneShot.timeoutSeconds);
        QObject::connect(
            &form, &TAppForm::FormClosed, &app, [&form] { QCoreApplication::exit(form.exitCode()); },
            Qt::QueuedConnection);
        TSignalBridge signalBridge;
        QObject::connect(&signalBridge, &TSignalBridge::terminationRequested, &form,
                         [&form](int signalNumber) {
                             SayLine(u"Stopped by %1"_s.arg(SignalName(signalNumber)));
                             form.close();
                         });
        // A session that ends waits for the handshake instead of killing the engine mid-close.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager &manager) {
            manager.cancel();
            QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
        });
        form.show();
        const int code = QApplication::exec();
        if (engines.mustEndAtOnce()) {
            // Qt WebEngine cannot tear down a page whose print never ended;
            // everything of ours is on disk, so the process ends here.
            std::fflush(nullptr);
            ::_exit(code);
        }
        return code;
    } catch (const TAppError &e) {
        SayLine(e.message());
        return 1;
    }
}
