// Rasterises a PDF at one pixel per point into PNG or JPEG files and prints
// pages per second and peak memory:  bench_rasterise PDF FORMAT OUTDIR
// With "make N PDF" it writes an N-page test document first.

#include "raster/rasteriser.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == u"make"_s) {
        QPdfWriter writer(args[2]);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        const int pages = args[1].toInt();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            p.fillRect(QRect(20, 20, 200, 100), QColor::fromHsv((i * 37) % 360, 180, 220));
            p.setFont(QFont(u"DejaVu Sans"_s, 11));
            for (int line = 0; line < 45; ++line)
                p.drawText(30, 160 + line * 14,
                           u"Page %1, line %2: the quick brown fox jumps over the lazy dog."_s.arg(i + 1).arg(
                               line + 1));
        }
        return p.end() ? 0 : 1;
    }
    if (args.size() != 3)
        return 2;
    TRasterResult result;
    double seconds = 0;
    {
        QPdfDocument document;
        // GLINTPAGE_RASTER_HELPER=none measures one process alone.
        const QString helper =
            qEnvironmentVariable("GLINTPAGE_RASTER_HELPER", QStringLiteral(GLINTPAGE_RASTER_HELPER));
        TRasteriser rasteriser(&document, nullptr, helper == u"none"_s ? QString() : helper);
        QObject::connect(&rasteriser, &TRasteriser::finished, &app, [&result](const TRasterResult &r) {
            result = r;
            QCoreApplication::quit();
        });
        QElapsedTimer clock;
        clock.start();
        rasteriser.start(args[0], args[2] + u"/page"_s, [&] { return args[1]; });
        QGuiApplication::exec();
        seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    } // the second process ends with the rasteriser, so its peak can be read
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf(
        "glintpage %s: %d pages in %.2f s, %.1f pages/s, peak memory %.0f MiB + second process %.0f MiB\n",
        qPrintable(args[1]), int(result.files.size()), seconds, double(result.files.size()) / seconds,
        static_cast<double>(self.ru_maxrss) / 1024.0, static_cast<double>(children.ru_maxrss) / 1024.0);
    return result.status == TRasterResult::Ok ? 0 : 1;
}
