/*
 * Builds page images from their sizes and feeds them to Qt Test as rows of one QImage column. The
 * row builder calls the generators itself, so a test's data function needs only that call. Noise
 * and gradient depend on the size alone, so a failing row can be repeated exactly.
 */
#include "testpages.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QImage filledPage(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage noisePage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(14);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

QImage gradientPage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Pixel (20, 30) gets red 20, green 30 and blue 600 % 256 = 88. In a picture one pixel wide x
    // stays 0, so only green changes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

QImage textPage() {
    QImage image = filledPage(612, 792, Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(20, 20, 200, 100), QColor(40, 90, 220));
    p.setFont(QFont(u"DejaVu Sans"_s, 11));
    for (int line = 0; line < 45; ++line)
        p.drawText(30, 160 + line * 14, u"Line %1: the quick brown fox jumps over the lazy dog."_s.arg(line));
    return image;
}

void addLosslessPageRows() {
    QTest::addColumn<QImage>("page");
    QTest::newRow("text page") << textPage();
    QTest::newRow("white page") << filledPage(595, 841, Qt::white);
    QTest::newRow("flat colour, long runs") << filledPage(2000, 1500, QColor(10, 200, 30));
    QTest::newRow("noise") << noisePage(640, 480);
    QTest::newRow("gradient") << gradientPage(300, 300);
    QTest::newRow("one pixel") << filledPage(1, 1, QColor(1, 2, 3));
    QTest::newRow("one column") << gradientPage(1, 3000);
    // A row of 97 pixels takes 291 bytes, which QImage pads to 292, so an encoder that ignores the
    // padding goes astray.
    QTest::newRow("24-bit input") << gradientPage(97, 41).convertToFormat(QImage::Format_RGB888);
    QTest::newRow("alpha input is drawn opaque")
        << gradientPage(50, 50).convertToFormat(QImage::Format_ARGB32);
}
