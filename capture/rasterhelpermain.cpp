// glintpage-raster: the rasteriser's second process (see capture/rasterhelper.h).
#include "capture/rasterhelper.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return RunRasterHelper(0, stdout);
}
