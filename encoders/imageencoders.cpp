#include "encoders/imageencoders.h"

#include "encoders/gifpalette.h"
#include "encoders/pngwriter.h"
#include "encoders/tiffwriter.h"

#include <QtEndian>

#include <gif_lib.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNotWritten = u"the image could not be written"_s;

// libjpeg's error manager, with where to go back to on an error.
struct TJpegErrors {
    jpeg_error_mgr manager; // first, so that libjpeg's pointer to it is one to the whole
    std::jmp_buf jump;
};

[[noreturn]] void jpegError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    *static_cast<QString *>(info->client_data) = QString::fromUtf8(message);
    std::longjmp(reinterpret_cast<TJpegErrors *>(info->err)->jump, 1);
}

// Baseline JPEG at quality 90 with 72 dots per inch, written by libjpeg
// straight from the page's 32-bit rows (no copy to 24 bits first).
QByteArray encodeJpeg(const QImage &source, QString *error) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TJpegErrors errors{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    info.client_data = error;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    // Qt keeps RGB32 as 0xffRRGGBB words, which is B, G, R, X in memory on
    // this little-endian machine.
    info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.density_unit = 1;
    info.X_density = 72;
    info.Y_density = 72;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto *row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// 32 bits per pixel, bottom-up rows of blue, green, red and a fourth byte
// that BMP leaves unused: the page's own, 255, so that a reader that takes
// it for opacity still sees the page. The rows are the page's own bytes, so
// they go to the sink in large pieces without an encoded copy of the page.
bool writeBmp32(const QImage &source, const TByteSink &sink) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const quint32 rowBytes = quint32(image.width()) * 4;
    const quint32 pixelBytes = rowBytes * quint32(image.height());
    QByteArray header(14 + 40, '\0');
    char *h = header.data();
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<quint32>(54 + pixelBytes, h + 2);
    qToLittleEndian<quint32>(54, h + 10);
    qToLittleEndian<quint32>(40, h + 14);
    qToLittleEndian<qint32>(image.width(), h + 18);
    qToLittleEndian<qint32>(image.height(), h + 22);
    qToLittleEndian<quint16>(1, h + 26);
    qToLittleEndian<quint16>(32, h + 28);
    qToLittleEndian<quint32>(0, h + 30); // BI_RGB
    qToLittleEndian<quint32>(pixelBytes, h + 34);
    qToLittleEndian<qint32>(kPageDotsPerMeter, h + 38);
    qToLittleEndian<qint32>(kPageDotsPerMeter, h + 42);
    if (!sink(header))
        return false;
    constexpr qsizetype kPieceBytes = 256 * 1024;
    const int rowsPerPiece = int(qMax<qsizetype>(1, kPieceBytes / qMax<qsizetype>(rowBytes, 1)));
    QByteArray piece;
    for (int y = image.height() - 1; y >= 0;) {
        piece.resize(0);
        for (int n = 0; n < rowsPerPiece && y >= 0; ++n, --y)
            piece.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(rowBytes));
        if (!sink(piece))
            return false;
    }
    return true;
}

int appendToByteArray(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// A page's own palette (QuantiseForGif), written with giflib.
QByteArray encodeGif(const QImage &image, QString *error) {
    const auto w = unsigned(image.width());
    const auto h = unsigned(image.height());
    TGifPalette quantised = QuantiseForGif(image);
    GifColorType palette[256] = {};
    for (int i = 0; i < quantised.size; ++i) {
        const std::uint32_t rgb = quantised.colours[size_t(i)];
        palette[i] = {GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)};
    }
    std::vector<GifByteType> &indices = quantised.indices;
    QByteArray bytes;
    int code = 0;
    GifFileType *gif = EGifOpen(&bytes, appendToByteArray, &code);
    if (!gif) {
        *error = QString::fromUtf8(GifErrorString(code));
        return {};
    }
    ColorMapObject *map = GifMakeMapObject(256, palette);
    bool ok = map && EGifPutScreenDesc(gif, int(w), int(h), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, int(w), int(h), false, nullptr) == GIF_OK;
    for (unsigned y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * w, int(w)) == GIF_OK;
    if (!ok)
        *error = QString::fromUtf8(GifErrorString(gif->Error));
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        *error = QString::fromUtf8(GifErrorString(code));
        ok = false;
    }
    return ok ? bytes : QByteArray();
}

} // namespace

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

QString EncodePageImage(const QImage &image, const QString &format, const TByteSink &sink) {
    QString error;
    QByteArray bytes;
    if (format == u"JPEG"_s)
        bytes = encodeJpeg(image, &error);
    else if (format == u"PNG"_s)
        bytes = EncodePng(image);
    else if (format == u"TIFF"_s)
        bytes = EncodeTiff(image);
    else if (format == u"GIF"_s)
        bytes = encodeGif(image, &error);
    else if (format == u"BMP"_s)
        return writeBmp32(image, sink) ? QString() : kNotWritten;
    else
        return u"%1 is not an image format"_s.arg(format);
    if (bytes.isEmpty())
        return error.isEmpty() ? u"the image could not be encoded"_s : error;
    return sink(bytes) ? QString() : kNotWritten;
}
