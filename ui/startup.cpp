#include "ui/startup.h"

#include "app/apperror.h"
#include "app/folders.h"
#include "app/instancelock.h"
#include "ui/signalbridge.h"
#include "ui/tappform.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without this check Qt stops with a plugin error that does not tell a user
// what is actually missing.
bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int RunGlintpage(int argc, char **argv) {
    if (!displayAvailable()) {
        std::fputs(
            "glintpage: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a desktop session, or set QT_QPA_PLATFORM=offscreen to run without a window.\n",
            stderr);
        return 1;
    }
    CreateInstanceLock(u"QUILLAN_Glintpage"_s);

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Glintpage"_s);
    QApplication::setApplicationDisplayName(u"Glintpage"_s);

    try {
        TAppForm form(TFolders::fromSystem());
        TSignalBridge signalBridge;
        QObject::connect(&signalBridge, &TSignalBridge::terminationRequested, &form, &QWidget::close);
        form.show();
        return QApplication::exec();
    } catch (const TAppError &e) {
        std::fprintf(stderr, "glintpage: %s\n", e.what());
        return 1;
    }
}
