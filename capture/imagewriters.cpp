/*
 * Turns a rendered page image into a file in one of five formats. WritePageImage picks an encoder
 * by format name, the encoder builds the whole file in memory, and replaceFile puts the bytes on
 * the disk only if there are some. JPEG and TIFF go through Qt's writer, PNG through libpng and
 * GIF through giflib, while BMP is laid out by hand. Errors travel as text: an encoder that fails
 * fills its error string and returns no bytes, and an empty string from WritePageImage means
 * success.
 */
#include "capture/imagewriters.h"

#include "app/partfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QtEndian>

#include <gif_lib.h>
#include <png.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One pixel is one PDF point: every page states 72 dots per inch, so that it
// prints at the size of the page it was drawn from.
constexpr int kDotsPerMeter = 2835;
// Qt's TIFF writer: 1 is LZW, lossless and many times smaller on a page.
constexpr int kTiffLzw = 1;

// A quality or compression of -1 leaves the writer's own default in place.
QByteArray encodeWithQt(const QImage &source, const char *qtFormat, int quality, int compression,
                        QString *error) {
    // Setting the resolution detaches this copy, so the caller's image keeps its own.
    QImage image = source;
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    // Baseline JPEG; for the other formats these options mean nothing.
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(image)) {
        *error = writer.errorString();
        // Bytes written before the failure are dropped, because the caller takes an empty array as
        // the sign of an error.
        return {};
    }
    return bytes;
}

// 32 bits per pixel, bottom-up rows of blue, green, red and an unused byte.
QByteArray encodeBmp32(const QImage &source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Four bytes per pixel make every row a multiple of four, so BMP's row padding is not needed.
    // A 612 x 792 page has rows of 2448 bytes, 1,938,816 bytes of pixels and a file of 1,938,870.
    const quint32 rowBytes = quint32(image.width()) * 4;
    const quint32 pixelBytes = rowBytes * quint32(image.height());
    // The 14-byte file header and 40-byte info header start as zeros, so the fields not set below,
    // such as the reserved ones and the palette counts, stay 0.
    QByteArray bytes(14 + 40, '\0');
    char *h = bytes.data();
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<quint32>(54 + pixelBytes, h + 2);
    qToLittleEndian<quint32>(54, h + 10);
    qToLittleEndian<quint32>(40, h + 14);
    qToLittleEndian<qint32>(image.width(), h + 18);
    // A positive height declares the rows bottom-up; the loop below has to keep to that order or
    // the picture is upside down.
    qToLittleEndian<qint32>(image.height(), h + 22);
    qToLittleEndian<quint16>(1, h + 26);
    qToLittleEndian<quint16>(32, h + 28);
    qToLittleEndian<quint32>(0, h + 30); // BI_RGB
    qToLittleEndian<quint32>(pixelBytes, h + 34);
    qToLittleEndian<qint32>(kDotsPerMeter, h + 38);
    qToLittleEndian<qint32>(kDotsPerMeter, h + 42);
    // Growing the array may move it: h must not be used after this, and out is taken from the new
    // buffer.
    bytes.resize(54 + qsizetype(pixelBytes));
    char *out = bytes.data() + 54;
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        // The pixel 0xFFCC8844 becomes the bytes 44 88 CC 00: the mask clears the top byte and
        // little-endian order puts blue first.
        for (int x = 0; x < image.width(); ++x, out += 4)
            qToLittleEndian<quint32>(line[x] & 0x00FFFFFFu, out);
    }
    return bytes;
}

// libpng hands back the pointer given to png_set_write_fn, here the byte array in encodePng.
void appendPngData(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// libpng does not allow its error handler to return, so this stores the message and jumps to the
// setjmp in encodePng.
[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    *static_cast<QString *>(png_get_error_ptr(png)) = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

// 8-bit RGB with zlib's fastest level and the "sub" filter only: rendered
// pages are large areas of flat colour, which this keeps small at a fraction
// of the time the default adaptive filtering takes.
QByteArray encodePng(const QImage &source, QString *error) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers the failure of either structure; the destroy call accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = u"out of memory"_s;
        return {};
    }
    // An error in the libpng calls below comes back here with the message already stored by
    // pngError. The image and the byte array are built before this point, so the jump skips no
    // destructor of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendPngData, nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, kDotsPerMeter, kDotsPerMeter, PNG_RESOLUTION_METER);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // The size, resolution, compression level and filter have to be set before this call, which
    // writes the header chunks.
    png_write_info(png, info);
    // Rows go in one at a time because QImage pads each to a multiple of four bytes, while libpng
    // expects bare RGB triples.
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// giflib takes a count other than length as a failed write.
int appendToByteArray(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// A 256-colour palette by giflib's median-cut quantiser, written with giflib.
QByteArray encodeGif(const QImage &source, QString *error) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const auto w = unsigned(image.width());
    const auto h = unsigned(image.height());
    // The quantiser wants one plane per colour, packed without row padding: in an image 612 wide,
    // the pixel at x 5, y 2 has index 1229.
    std::vector<GifByteType> red(size_t(w) * h), green(red.size()), blue(red.size()), indices(red.size());
    for (unsigned y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(int(y));
        for (unsigned x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            red[i] = line[3 * x];
            green[i] = line[3 * x + 1];
            blue[i] = line[3 * x + 2];
        }
    }
    // The quantiser overwrites this with the number of colours it used; the palette keeps its 256
    // entries, the rest black.
    int colours = 256;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(w, h, &colours, red.data(), green.data(), blue.data(), indices.data(), palette) !=
        GIF_OK) {
        *error = u"the colours could not be reduced to a palette"_s;
        return {};
    }
    QByteArray bytes;
    int code = 0;
    GifFileType *gif = EGifOpen(&bytes, appendToByteArray, &code);
    if (!gif) {
        *error = QString::fromUtf8(GifErrorString(code));
        return {};
    }
    // giflib accepts only a power of two here, so the full 256 entries are passed and not the
    // count in colours.
    ColorMapObject *map = GifMakeMapObject(256, palette);
    // Each step runs only if the one before succeeded. The image has no colour map of its own and
    // uses the screen's.
    bool ok = map && EGifPutScreenDesc(gif, int(w), int(h), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, int(w), int(h), false, nullptr) == GIF_OK;
    for (unsigned y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * w, int(w)) == GIF_OK;
    // Read before the close below, which frees gif.
    if (!ok)
        *error = QString::fromUtf8(GifErrorString(gif->Error));
    GifFreeMapObject(map);
    // Closing comes after a failure too, since it releases gif. It also writes the trailer, so it
    // can fail by itself; an earlier error keeps its text.
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        *error = QString::fromUtf8(GifErrorString(code));
        ok = false;
    }
    return ok ? bytes : QByteArray();
}

// Written under a part name and renamed over the target, so that a failure
// never leaves half an image under the real name. Unlike the settings file,
// page images are not flushed to the disk one by one: a run writes hundreds
// of them and the flushes would cost more than the pages.
QString replaceFile(const QString &path, const QByteArray &bytes) {
    // The part file is made in the target's own folder, so the rename stays within one file
    // system.
    TPartFile file;
    if (file.create(QFileInfo(path).absolutePath()) && file.write(bytes) && file.commitReplacing(path, false))
        return {};
    return u"%1: %2"_s.arg(path, file.error());
}

} // namespace

// Names are matched exactly, in upper case; PDF and HTML give an empty string.
QString ImageExtension(const QString &format) {
    if (format == u"JPEG"_s)
        return u".jpg"_s;
    if (format == u"PNG"_s)
        return u".png"_s;
    if (format == u"TIFF"_s)
        return u".tif"_s;
    if (format == u"GIF"_s)
        return u".gif"_s;
    if (format == u"BMP"_s)
        return u".bmp"_s;
    return {};
}

QString MissingImageWriter(const QString &format, const QList<QByteArray> &supported) {
    // GIF and BMP map to an empty name and are not looked up, as their encoders here do not use
    // Qt's writers.
    const QByteArray qtFormat = format == u"JPEG"_s   ? "jpeg"
                                : format == u"PNG"_s  ? "png"
                                : format == u"TIFF"_s ? "tiff"
                                                      : QByteArray();
    if (qtFormat.isEmpty() || supported.contains(qtFormat))
        return {};
    return u"The %1 image writer is missing; install the Debian package qt6-image-formats-plugins."_s.arg(
        format);
}

QString MissingImageWriter(const QString &format) {
    // Asked once, on the first call, and kept until the program ends: a plugin installed meanwhile
    // is not noticed.
    static const QList<QByteArray> supported = QImageWriter::supportedImageFormats();
    return MissingImageWriter(format, supported);
}

QStringList MissingImageWriters() {
    QStringList missing;
    for (const QString &format : {u"JPEG"_s, u"PNG"_s, u"TIFF"_s, u"GIF"_s, u"BMP"_s}) {
        if (const QString text = MissingImageWriter(format); !text.isEmpty())
            missing.append(text);
    }
    return missing;
}

QString WritePageImage(const QImage &image, const QString &format, const QString &path) {
    QString error;
    QByteArray bytes;
    if (format == u"JPEG"_s)
        bytes = encodeWithQt(image.convertToFormat(QImage::Format_RGB888), "jpeg", 90, -1, &error);
    else if (format == u"PNG"_s)
        bytes = encodePng(image, &error);
    else if (format == u"TIFF"_s)
        bytes = encodeWithQt(image, "tiff", -1, kTiffLzw, &error);
    else if (format == u"GIF"_s)
        bytes = encodeGif(image, &error);
    else if (format == u"BMP"_s)
        bytes = encodeBmp32(image);
    else
        return u"%1 is not an image format"_s.arg(format);
    // An encoder can fail without leaving a text; the general message keeps that from looking like
    // success.
    if (bytes.isEmpty())
        return error.isEmpty() ? u"the image could not be encoded"_s : error;
    return replaceFile(path, bytes);
}
