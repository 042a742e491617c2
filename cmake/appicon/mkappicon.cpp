// Writes the program's icon as PNG files for the desktop's hicolor theme:
//   mkappicon OUTDIR  ->  OUTDIR/NxN/apps/glintpage.png for each size
#include "ui/imagelist.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: mkappicon OUTDIR\n", stderr);
        return 2;
    }
    // Set before the application object is constructed, because Qt picks its platform plugin
    // there; "offscreen" lets the icon be painted on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ApplicationIcon().paint(&painter, image.rect());
        painter.end();
        // mkpath also succeeds when the folder already exists, so a repeated run overwrites its
        // files. The first failure ends the run with 1 and leaves the sizes already written in
        // place.
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/glintpage.png"))) {
            std::fprintf(stderr, "mkappicon: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
