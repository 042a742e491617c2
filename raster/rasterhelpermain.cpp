// glintpage-raster: the rasteriser's second process (see capture/rasterhelper.h).
#include "raster/rasterhelper.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv) {
    // Ctrl+C in a terminal, or a signal to the whole process group, is for
    // the program: it ends this process by closing its input, once the page
    // being written is whole.
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, SIG_IGN);
    QCoreApplication app(argc, argv);
    return RunRasterHelper(0, stdout);
}
