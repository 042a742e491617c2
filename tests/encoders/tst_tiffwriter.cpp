// Our TIFF writer's files, read back by libtiff, give every pixel of the
// page exactly, with the tags a reader needs, whatever the page holds: flat
// colour (long runs), noise (a code table that fills up and is cleared),
// rows wider than a strip, a single pixel.

#include "encoders/tiffwriter.h"
#include "testfiles.h"
#include "testpages.h"

#include <QTemporaryDir>
#include <QTest>

#include <tiffio.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList gTiffMessages;

void collectTiffMessage(const char *module, const char *format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    gTiffMessages << QString::fromUtf8(module ? module : "") + u": "_s + QString::fromUtf8(text);
}

// A one-row page whose predicted bytes are 0, 1, ..., 252, 0, 1: every pair
// of bytes is new but the last, so the strip ends on its 254th code, the one
// after which the code width grows, and the end code must be wider.
QImage endsWhereTheWidthGrows() {
    std::vector<uchar> differences;
    for (int i = 0; i <= 252; ++i)
        differences.push_back(uchar(i));
    differences.push_back(0);
    differences.push_back(1);
    QImage image(int(differences.size() / 3), 1, QImage::Format_RGB888);
    uchar *line = image.scanLine(0);
    for (size_t i = 0; i < differences.size(); ++i)
        line[i] = uchar((i >= 3 ? line[i - 3] : 0) + differences[i]);
    return image;
}

// Walks a strip's codes as a strict decoder would: a clear code first, no
// code beyond the table, a clear code before the table outgrows 4094
// entries, the end code at the width the table asks for, and nothing after
// it but the zero bits that fill its last byte.
QString checkCodes(const uchar *data, qint64 size) {
    qint64 bit = 0;
    unsigned width = 9;
    unsigned next = 258;
    bool first = true;
    bool cleared = false;
    while (bit + width <= size * 8) {
        unsigned code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit)
            code = (code << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        if (code == 256) {
            next = 258;
            width = 9;
            first = true;
            cleared = true;
            continue;
        }
        if (!cleared)
            return u"the strip does not start with a clear code"_s;
        if (code == 257) {
            for (; bit < size * 8; ++bit) {
                if ((data[bit / 8] >> (7 - bit % 8)) & 1)
                    return u"bits after the end code"_s;
            }
            return (bit + 7) / 8 == size ? QString() : u"bytes after the end code"_s;
        }
        if (code > next || (first && code > 255))
            return u"code %1 is not in the table yet"_s.arg(code);
        if (!first && ++next > 4093)
            return u"the table outgrew 4094 entries without a clear code"_s;
        if (next >= (1u << width) - 1 && width < 12)
            ++width;
        first = false;
    }
    return u"no end code"_s;
}

} // namespace

class TestTiffWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pixelsReadBackExactly_data();
    void pixelsReadBackExactly();
};

void TestTiffWriter::initTestCase() {
    TIFFSetErrorHandler(collectTiffMessage);
    TIFFSetWarningHandler(collectTiffMessage);
}

void TestTiffWriter::pixelsReadBackExactly_data() {
    // The noise page fills the code table and clears it.
    addLosslessPageRows();
    QTest::newRow("rows wider than a strip") << noisePage(5000, 3);
    QTest::newRow("last code where the width grows") << endsWhereTheWidthGrows();
}

void TestTiffWriter::pixelsReadBackExactly() {
    QFETCH(QImage, page);
    const QByteArray bytes = EncodeTiff(page);
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.tif"_s);
    QVERIFY(writeAll(path, bytes));

    gTiffMessages.clear();
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    QVERIFY(tif);
    const auto field = [tif](ttag_t tag) {
        quint32 value = 0;
        if (tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH || tag == TIFFTAG_ROWSPERSTRIP) {
            uint32_t v = 0;
            TIFFGetField(tif, tag, &v);
            value = v;
        } else {
            uint16_t v = 0;
            TIFFGetField(tif, tag, &v);
            value = v;
        }
        return value;
    };
    QCOMPARE(field(TIFFTAG_IMAGEWIDTH), quint32(page.width()));
    QCOMPARE(field(TIFFTAG_IMAGELENGTH), quint32(page.height()));
    QCOMPARE(field(TIFFTAG_BITSPERSAMPLE), 8u);
    QCOMPARE(field(TIFFTAG_SAMPLESPERPIXEL), 3u);
    QCOMPARE(field(TIFFTAG_PHOTOMETRIC), quint32(PHOTOMETRIC_RGB));
    QCOMPARE(field(TIFFTAG_PLANARCONFIG), quint32(PLANARCONFIG_CONTIG));
    QCOMPARE(field(TIFFTAG_COMPRESSION), quint32(COMPRESSION_LZW));
    QCOMPARE(field(TIFFTAG_PREDICTOR), quint32(PREDICTOR_HORIZONTAL));
    QCOMPARE(field(TIFFTAG_RESOLUTIONUNIT), quint32(RESUNIT_INCH));
    float xResolution = 0;
    float yResolution = 0;
    QVERIFY(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution));
    QVERIFY(TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution));
    QCOMPARE(xResolution, 72.0f);
    QCOMPARE(yResolution, 72.0f);
    // Strips of about 8 KiB, as readers with little memory expect.
    QVERIFY(qint64(field(TIFFTAG_ROWSPERSTRIP)) * page.width() * 3 <= 8192 ||
            field(TIFFTAG_ROWSPERSTRIP) == 1);

    const QImage expected = page.convertToFormat(QImage::Format_RGB888);
    std::vector<uchar> row(size_t(TIFFScanlineSize(tif)));
    QCOMPARE(row.size(), size_t(page.width()) * 3);
    for (int y = 0; y < page.height(); ++y) {
        QVERIFY2(TIFFReadScanline(tif, row.data(), uint32_t(y), 0) == 1,
                 qPrintable(gTiffMessages.join(u'\n')));
        if (std::memcmp(row.data(), expected.constScanLine(y), row.size()) != 0) {
            int x = 0;
            while (std::memcmp(row.data() + 3 * x, expected.constScanLine(y) + 3 * x, 3) == 0)
                ++x;
            QFAIL(qPrintable(u"pixel %1,%2 differs"_s.arg(x).arg(y)));
        }
    }
    uint64_t *offsets = nullptr;
    uint64_t *counts = nullptr;
    QVERIFY(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    QVERIFY(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip) {
        QVERIFY(offsets[strip] + counts[strip] <= quint64(bytes.size()));
        const QString fault = checkCodes(reinterpret_cast<const uchar *>(bytes.constData()) + offsets[strip],
                                         qint64(counts[strip]));
        QVERIFY2(fault.isEmpty(), qPrintable(u"strip %1: %2"_s.arg(strip).arg(fault)));
    }
    TIFFClose(tif);
    // libtiff read every strip to its end code without a complaint.
    QVERIFY2(gTiffMessages.isEmpty(), qPrintable(gTiffMessages.join(u'\n')));
    // And a second reader, Qt's own TIFF plugin, agrees.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB888), expected);
}

QTEST_MAIN(TestTiffWriter)
#include "tst_tiffwriter.moc"
