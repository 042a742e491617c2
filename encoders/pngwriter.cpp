#include "encoders/pngwriter.h"

#include "encoders/imageencoders.h"
#include "encoders/rowdifferences.h"

#include <QImage>
#include <QtEndian>

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kLevel = 6;
constexpr int kTrialLevel = 2;
constexpr int kTrialRows = 8;
constexpr int kTrialEvery = 16 * kTrialRows;
enum TFilter : uchar { None = 0, Sub = 1, Up = 2 };

// The usual measure of how well a filtered row will compress: the sum of
// its bytes taken as signed, without their signs.
quint64 cost(const uchar *row, size_t length) {
    quint64 sum = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
        // min(b, 256 - b) is |b| for a signed byte.
        const __m128i magnitude = _mm_min_epu8(b, _mm_sub_epi8(_mm_setzero_si128(), b));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(magnitude, _mm_setzero_si128()));
    }
    sum = quint64(_mm_cvtsi128_si64(sums)) + quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; i < length; ++i)
        sum += row[i] < 128 ? row[i] : 256 - row[i];
    return sum;
}

// The rows of a page as PNG stores them: each its filter's byte, then its
// bytes. The caller leaves room for one byte more after the last row, which
// the differences may write.
class TPngRows {
public:
    explicit TPngRows(const QImage &image)
        : FImage(image), FWidth(image.width()), FRowBytes(size_t(FWidth) * 3), FUp(FRowBytes + 1) {}

    size_t stride() const { return FRowBytes + 1; }

    // Rows [first, last) one after another into out, filtered or not.
    void write(int first, int last, bool filtered, uchar *out) {
        for (int y = first; y < last; ++y, out += stride()) {
            const auto *pixels = reinterpret_cast<const quint32 *>(FImage.constScanLine(y));
            if (!filtered) {
                out[0] = None;
                RgbBytes(pixels, FWidth, out + 1);
                continue;
            }
            out[0] = Sub;
            DifferencesFromLeft(pixels, FWidth, out + 1);
            if (y == 0)
                continue;
            DifferencesFromAbove(pixels, reinterpret_cast<const quint32 *>(FImage.constScanLine(y - 1)),
                                 FWidth, FUp.data());
            if (cost(FUp.data(), FRowBytes) < cost(out + 1, FRowBytes)) {
                out[0] = Up;
                std::memcpy(out + 1, FUp.data(), FRowBytes);
            }
        }
    }

private:
    const QImage &FImage;
    const int FWidth;
    const size_t FRowBytes;
    std::vector<uchar> FUp;
};

struct TCompressorFree {
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TCompressorFree>;

// Compressed as a zlib stream into out, which is resized to fit; false when
// there is no memory.
bool compress(libdeflate_compressor *compressor, const std::vector<uchar> &input, QByteArray &out) {
    out.resize(qsizetype(libdeflate_zlib_compress_bound(compressor, input.size())));
    const size_t length =
        libdeflate_zlib_compress(compressor, input.data(), input.size(), out.data(), size_t(out.size()));
    out.truncate(qsizetype(length));
    return length > 0;
}

// The sampled bands compressed unfiltered and filtered: true when unfiltered
// is no larger.
bool unfilteredIsSmaller(TPngRows &rows, int height, libdeflate_compressor *trial) {
    std::vector<uchar> sample[2];
    for (int filtered = 0; filtered < 2; ++filtered) {
        for (int first = 0; first < height; first += kTrialEvery) {
            const int last = qMin(height, first + kTrialRows);
            const size_t at = sample[filtered].size();
            sample[filtered].resize(at + size_t(last - first) * rows.stride() + 1);
            rows.write(first, last, filtered != 0, sample[filtered].data() + at);
            sample[filtered].pop_back();
        }
    }
    QByteArray plain;
    QByteArray filtered;
    return compress(trial, sample[0], plain) && compress(trial, sample[1], filtered) &&
           plain.size() <= filtered.size();
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data) {
    char head[8];
    qToBigEndian<quint32>(quint32(data.size()), head);
    std::memcpy(head + 4, type, 4);
    out.append(head, 8);
    out.append(data);
    char crc[4];
    qToBigEndian<quint32>(
        libdeflate_crc32(libdeflate_crc32(0, type, 4), data.constData(), size_t(data.size())), crc);
    out.append(crc, 4);
}

QByteArray bigEndian(std::initializer_list<quint32> words) {
    QByteArray bytes;
    for (const quint32 word : words) {
        char b[4];
        qToBigEndian<quint32>(word, b);
        bytes.append(b, 4);
    }
    return bytes;
}

} // namespace

QByteArray EncodePng(const QImage &page) {
    if (page.isNull())
        return {};
    // Kept for the thread's next page rather than made for each.
    thread_local TCompressor compressor(libdeflate_alloc_compressor(kLevel));
    thread_local TCompressor trial(libdeflate_alloc_compressor(kTrialLevel));
    if (!compressor || !trial)
        return {};
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const int height = image.height();
    TPngRows rows(image);
    const bool filtered = !unfilteredIsSmaller(rows, height, trial.get());
    std::vector<uchar> all(rows.stride() * size_t(height) + 1);
    rows.write(0, height, filtered, all.data());
    all.pop_back();
    QByteArray compressed;
    if (!compress(compressor.get(), all, compressed))
        return {};

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out.reserve(compressed.size() + 64);
    // 8 bits a sample, RGB, deflate, filters chosen per row, not interlaced.
    appendChunk(out, "IHDR",
                bigEndian({quint32(image.width()), quint32(height)}) + QByteArray("\x08\x02\x00\x00\x00", 5));
    appendChunk(out, "pHYs",
                bigEndian({quint32(kPageDotsPerMeter), quint32(kPageDotsPerMeter)}) + QByteArray(1, '\x01'));
    appendChunk(out, "IDAT", compressed);
    appendChunk(out, "IEND", QByteArray());
    return out;
}
