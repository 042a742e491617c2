// GIF pages: written by the program, read back by Qt's GIF reader and
// compared with the page they were made from.

#include "encoders/imageencoders.h"
#include "raster/pageimagefile.h"
#include "testpages.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Peak signal-to-noise ratio over the three channels, in dB; infinite when equal.
double psnr(const QImage &a, const QImage &b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            for (const int shift : {16, 8, 0}) {
                const int d = int((p[col] >> shift) & 0xFF) - int((q[col] >> shift) & 0xFF);
                squares += d * d;
            }
        }
    }
    if (squares == 0)
        return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * 3 * x.width() * x.height() / squares);
}

// Text on white with an anti-aliased link in the colour of links, and with
// a picture: far more than 256 colours, most of the page white.
QImage linkedPage(bool picture) {
    QImage page = textPage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x1a, 0x0d, 0xab));
    painter.setFont(QFont(u"DejaVu Sans"_s, 11));
    painter.drawText(QPointF(30, page.height() - 40), u"A link in the colour of links, anti-aliased"_s);
    if (picture)
        painter.drawImage(QRect(30, 30, 200, 120), gradientPage(200, 120));
    painter.end();
    return page;
}

} // namespace

class TestGifPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesComeBack_data();
    void pagesComeBack();
};

void TestGifPalette::pagesComeBack_data() {
    QTest::addColumn<QImage>("page");
    QTest::addColumn<double>("leastPsnr");
    QTest::addColumn<bool>("whiteKept");
    // Up to 256 colours: every pixel exact.
    QTest::newRow("flat colour") << filledPage(300, 200, QColor(0xf0, 0xe0, 0xd0)) << double(INFINITY)
                                 << false;
    QImage greys(256, 40, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 40; ++y)
            greys.setPixel(x, y, qRgb(x, x, x));
    }
    QTest::newRow("all 256 greys") << greys << double(INFINITY) << true;
    QTest::newRow("text page") << textPage() << 40.0 << true;
    QTest::newRow("text and a link") << linkedPage(false) << 40.0 << true;
    // The picture's colours share what the text leaves of the palette.
    QTest::newRow("text, a link and a picture") << linkedPage(true) << 35.0 << true;
    // Nothing repeats: dithered, but still the picture.
    QTest::newRow("noise") << noisePage(200, 100) << 10.0 << false;
}

void TestGifPalette::pagesComeBack() {
    QFETCH(QImage, page);
    QFETCH(double, leastPsnr);
    QFETCH(bool, whiteKept);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.gif"_s);
    QCOMPARE(WritePageImage(page, u"GIF"_s, path), QString());
    const QImage back(path, "GIF");
    QCOMPARE(back.size(), page.size());
    const double measured = psnr(page, back);
    QVERIFY2(measured >= leastPsnr, qPrintable(QString::number(measured)));
    if (!whiteKept)
        return;
    // Paper stays paper.
    const QImage source = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if ((source.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                QCOMPARE(back.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
}

QTEST_MAIN(TestGifPalette)
#include "tst_gifpalette.moc"
