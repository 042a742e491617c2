// glintpage-raster: the rasteriser's second process (see capture/rasterhelper.h).
#include "raster/rasterhelper.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    // It ends with the program however the program ends, a SIGKILL included:
    // the kernel kills it when its parent goes. A parent that went before
    // this was asked for is seen by its process number.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc > 1 && std::strtol(argv[1], nullptr, 10) != long(::getppid()))
        return 1;
    // Ctrl+C in a terminal, or a signal to the whole process group, is for
    // the program: it ends this process by closing its input, once the page
    // being written is whole.
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, SIG_IGN);
    // The program's engine ignores a broken pipe and this process inherits
    // that: an answer nobody reads any more ends it instead.
    std::signal(SIGPIPE, SIG_DFL);
    QCoreApplication app(argc, argv);
    return RunRasterHelper(0, stdout);
}
