// Our PNG writer's files, read back by libpng, give every pixel of the page
// exactly, with the header, resolution and checksums a reader checks; the
// filters follow what the page holds: none for text on white, Sub and Up
// for photos and gradients.

#include "encoders/pngwriter.h"
#include "testpages.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <set>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the PNG encoder from two sides: decode() runs a file through libpng for its pixels and
// header, and filterTypes() takes the chunks apart itself to see which filter each row uses. This
// struct is the state shared with the libpng callbacks, which get it both as the read source and
// as the place for messages. A libpng error jumps back into decode(), which then returns a null
// image along with the messages, and the pixel test looks at those before anything else.
struct TPngSource {
    QByteArray bytes;
    qsizetype at = 0;
    QStringList messages;
};

void readFromSource(png_structp png, png_bytep out, png_size_t length) {
    auto *source = static_cast<TPngSource *>(png_get_io_ptr(png));
    // libpng has no short reads: the callback delivers the full length or raises an error, which
    // does not return here.
    if (source->at + qsizetype(length) > source->bytes.size())
        png_error(png, "read beyond the end of the file");
    std::memcpy(out, source->bytes.constData() + source->at, length);
    source->at += qsizetype(length);
}

// libpng requires that an error handler never returns. The message goes into the source first,
// because decode() picks it up there after the jump.
[[noreturn]] void failRead(png_structp png, png_const_charp message) {
    static_cast<TPngSource *>(png_get_error_ptr(png))->messages << QString::fromUtf8(message);
    png_longjmp(png, 1);
}

// Returns, so decoding continues, but the kept message still fails the test.
void warnRead(png_structp png, png_const_charp message) {
    static_cast<TPngSource *>(png_get_error_ptr(png))->messages << QString::fromUtf8(message);
}

struct TDecoded {
    QImage image; // RGB888
    png_uint_32 xDensity = 0;
    png_uint_32 yDensity = 0;
    // Starts at -1, like the colour type and interlace below, because 0 is a valid value for each
    // of them and would hide a field that was never filled in.
    int densityUnit = -1;
    int bitDepth = 0;
    int colourType = -1;
    int interlace = -1;
    QStringList messages; // libpng's errors and warnings; none for a sound file
};

// Reads the file the way libpng's strict reader does: every chunk's CRC, the
// zlib stream's checksum and length, and the end of the file.
TDecoded decode(const QByteArray &bytes) {
    TPngSource source;
    source.bytes = bytes;
    TDecoded decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, failRead, warnRead);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    // Reached a second time, with a nonzero value, when failRead() jumps.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        decoded.messages = source.messages;
        decoded.image = QImage();
        return decoded;
    }
    png_set_read_fn(png, &source, readFromSource);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_get_IHDR(png, info, &width, &height, &decoded.bitDepth, &decoded.colourType, &decoded.interlace,
                 nullptr, nullptr);
    // Without a pHYs chunk the fields keep their defaults, and the unit of -1 then fails the test.
    png_get_pHYs(png, info, &decoded.xDensity, &decoded.yDensity, &decoded.densityUnit);
    decoded.image = QImage(int(width), int(height), QImage::Format_RGB888);
    // Only 8-bit RGB rows fit the RGB888 scan lines, at three bytes a pixel; RGBA would need four.
    // Other formats are left unread and fail on their type in the test.
    if (decoded.colourType == PNG_COLOR_TYPE_RGB && decoded.bitDepth == 8) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, decoded.image.scanLine(int(y)), nullptr);
    }
    png_read_end(png, endInfo);
    png_destroy_read_struct(&png, &info, &endInfo);
    // png_read_end() stops right after the end chunk, so any difference here is trailing data,
    // which libpng itself would not report.
    if (source.at != bytes.size())
        source.messages << u"%1 bytes after the end chunk"_s.arg(bytes.size() - source.at);
    decoded.messages = source.messages;
    return decoded;
}

// Each row's filter type, from the inflated image data.
std::vector<int> filterTypes(const QByteArray &bytes, int width, int height) {
    QByteArray data;
    // Starts behind the 8-byte signature. A chunk is 12 bytes plus its data: length, type and
    // checksum take 4 each. The 13 data bytes of IHDR put the second chunk at 8 + 12 + 13 = 33.
    for (qsizetype at = 8; at + 12 <= bytes.size();) {
        const auto length = qsizetype(qFromBigEndian<quint32>(bytes.constData() + at));
        // One zlib stream may be spread over several IDAT chunks, so their data is joined before
        // inflating.
        if (bytes.mid(at + 4, 4) == "IDAT")
            data += bytes.mid(at + 8, length);
        at += 12 + length;
    }
    // A filter byte precedes the pixels of each row: 901 bytes a row at width 300.
    std::vector<uchar> rows(size_t(width * 3 + 1) * size_t(height));
    uLongf size = uLongf(rows.size());
    // Too much data fails in uncompress() and too little fails the size check. Both give an empty
    // list, which the caller's row count rejects.
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef *>(data.constData()),
                   uLong(data.size())) != Z_OK ||
        size != rows.size())
        return {};
    std::vector<int> types;
    for (int y = 0; y < height; ++y)
        types.push_back(rows[size_t(y) * size_t(width * 3 + 1)]);
    return types;
}

} // namespace

class TestPngWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pixelsReadBackExactly_data();
    void pixelsReadBackExactly();
    void filtersFollowThePage_data();
    void filtersFollowThePage();
};

void TestPngWriter::pixelsReadBackExactly_data() {
    // Has to come first: it also sets up the page column that the rows below fill.
    addLosslessPageRows();
    QTest::newRow("one row") << noisePage(5000, 1);
    QTest::newRow("fewer rows than a sampled band") << gradientPage(33, 5);
}

void TestPngWriter::pixelsReadBackExactly() {
    QFETCH(QImage, page);
    const QByteArray bytes = EncodePng(page);
    QVERIFY(!bytes.isEmpty());
    const TDecoded decoded = decode(bytes);
    QVERIFY2(decoded.messages.isEmpty(), qPrintable(decoded.messages.join(u'\n')));
    QCOMPARE(decoded.bitDepth, 8);
    QCOMPARE(decoded.colourType, PNG_COLOR_TYPE_RGB);
    QCOMPARE(decoded.interlace, PNG_INTERLACE_NONE);
    // 72 dots per inch.
    QCOMPARE(decoded.densityUnit, PNG_RESOLUTION_METER);
    // 72 / 0.0254 is 2834.6 pixels per metre, rounded up.
    QCOMPARE(decoded.xDensity, png_uint_32(2835));
    QCOMPARE(decoded.yDensity, png_uint_32(2835));
    const QImage expected = page.convertToFormat(QImage::Format_RGB888);
    QCOMPARE(decoded.image.size(), page.size());
    for (int y = 0; y < page.height(); ++y) {
        const uchar *got = decoded.image.constScanLine(y);
        const uchar *want = expected.constScanLine(y);
        // Compares pixel bytes only. QImage pads its lines to four bytes, so a row 33 pixels wide
        // has 99 bytes that count and one that does not.
        if (std::memcmp(got, want, size_t(page.width()) * 3) != 0) {
            int x = 0;
            // Needs no bound, since the rows are known to differ somewhere.
            while (std::memcmp(got + 3 * x, want + 3 * x, 3) == 0)
                ++x;
            QFAIL(qPrintable(u"pixel %1,%2 differs"_s.arg(x).arg(y)));
        }
    }
    // And a second reader, Qt's own, agrees.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "png");
    QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB888), expected);
}

void TestPngWriter::filtersFollowThePage_data() {
    QTest::addColumn<QImage>("page");
    QTest::addColumn<std::set<int>>("types");
    QTest::newRow("text page") << textPage() << std::set<int>{0};
    // The sets must match exactly: a gradient using Sub alone would fail just as one with an
    // unfiltered row would.
    QTest::newRow("gradient") << gradientPage(300, 300) << std::set<int>{1, 2};
}

void TestPngWriter::filtersFollowThePage() {
    QFETCH(QImage, page);
    QFETCH(std::set<int>, types);
    const std::vector<int> rows = filterTypes(EncodePng(page), page.width(), page.height());
    QCOMPARE(int(rows.size()), page.height());
    QCOMPARE(std::set<int>(rows.begin(), rows.end()), types);
}

QTEST_MAIN(TestPngWriter)
#include "tst_pngwriter.moc"
