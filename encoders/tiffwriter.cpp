#include "encoders/tiffwriter.h"

#include "encoders/rowdifferences.h"

#include <QImage>
#include <QtAlgorithms>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// TIFF's LZW (section 13 of TIFF 6.0): codes of 9 to 12 bits, most
// significant bit first, the code width growing one code early.
constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kFirstCode = 258;
// The table is full when this would be the next code: a clear code follows.
constexpr unsigned kFullCode = 4094;
constexpr unsigned kMinWidth = 9;
constexpr unsigned kNoCode = 0xFFFF;

constexpr int kStripBytes = 8192;

// The number of zero bytes from data on, up to end (not beyond).
size_t zerosAt(const uchar *data, const uchar *end) {
    const uchar *at = data;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        if (word != 0)
            return size_t(at - data) + size_t(qCountTrailingZeroBits(qFromLittleEndian(word)) / 8);
    }
    while (at < end && *at == 0)
        ++at;
    return size_t(at - data);
}

// Encodes one strip after another into the caller's buffer. The code table is
// a small open-addressed hash of (code, next byte) to the code of the longer
// string, 32 KiB, so that it stays in the first-level cache and is cleared
// in one sweep.
// A predicted page is mostly runs of zeros (every flat area), and following
// them through the table a byte at a time is a chain of dependent loads: the
// codes for runs of 1, 2, 3... zeros are kept in order, so a run is matched
// in one step, with the very codes the byte-wise walk would find.
class TLzwEncoder {
public:
    TLzwEncoder() : FTable(kTableSize, 0) {
        FZeroRuns.reserve(kFullCode);
        FZeroRuns.push_back(0); // a run of one zero is the byte itself
    }

    // Starts a strip whose codes go to at; at most maxBytes(n) bytes follow
    // for n bytes of input.
    void begin(uchar *at) {
        FAt = at;
        FBits = 0;
        FPending = 0;
        FCode = kNoCode;
        put(kClearCode);
    }

    static size_t maxBytes(size_t input) {
        // At worst a 12-bit code per byte, and a clear code every 3836 codes;
        // the rest is room for put()'s eight-byte stores.
        return input * 3 / 2 + input / 1024 + 16;
    }

    void add(const uchar *data, const uchar *end) {
        if (data == end)
            return;
        unsigned code = FCode;
        if (code == kNoCode)
            code = *data++;
        for (; data < end; ++data) {
            if (code == 0 && *data == 0) {
                // Within a run of zeros: the table holds runs of up to
                // FZeroRuns.size() zeros, each the child of the one before.
                const size_t more =
                    zerosAt(data, data + qMin<qsizetype>(end - data, qsizetype(FZeroRuns.size()) - 1));
                code = FZeroRuns[more];
                data += more;
                if (data == end)
                    break;
            }
            // Entries hold the string's key (code and byte) above its code.
            // A multiplicative hash: codes made one after another with the
            // same byte (a photo's rows) would otherwise fill neighbouring
            // entries and make searches of dozens of steps.
            const quint32 string = (code << 8) | *data;
            const quint32 key = (string + 1) << 12;
            unsigned at = (string * 0x9E3779B1u) >> (32 - kTableBits);
            quint32 entry;
            while ((entry = FTable[at]) != 0 && (entry & ~0xFFFu) != key)
                at = (at + 1) & (kTableSize - 1);
            if (entry != 0) {
                code = entry & 0xFFF;
                continue;
            }
            put(code);
            if (*data == 0 && code == FZeroRuns.back())
                FZeroRuns.push_back(quint16(FNext));
            FTable[at] = key | FNext;
            grow();
            code = *data;
        }
        FCode = code;
    }

    // Ends the strip: returns where its last byte ends.
    uchar *end() {
        if (FCode != kNoCode) {
            put(FCode);
            // The decoder adds an entry for this last code too, so the end
            // code is written at the width it then expects.
            grow();
        }
        put(kEndCode);
        if (FPending > 0)
            *FAt++ = uchar(FBits << (8 - FPending));
        clear();
        return FAt;
    }

private:
    // Stores eight bytes each time and moves on by the whole ones: no loop,
    // so no branch that depends on the code width (maxBytes() leaves room).
    void put(unsigned code) {
        FBits = (FBits << FWidth) | code;
        FPending += FWidth;
        qToBigEndian<quint64>(FBits << (64 - FPending), FAt);
        FAt += FPending >> 3;
        FPending &= 7;
    }

    void grow() {
        if (++FNext == kFullCode) {
            put(kClearCode);
            clear();
        } else if (FNext > (1u << FWidth) - 1) {
            ++FWidth;
        }
    }

    void clear() {
        std::fill(FTable.begin(), FTable.end(), 0);
        FZeroRuns.resize(1);
        FNext = kFirstCode;
        FWidth = kMinWidth;
    }

    // Twice the codes a table can hold, so that a search ends after a few steps.
    static constexpr unsigned kTableBits = 13;
    static constexpr unsigned kTableSize = 1u << kTableBits;
    std::vector<quint32> FTable;    // 0: a free entry
    std::vector<quint16> FZeroRuns; // [k]: the code for k + 1 zeros
    uchar *FAt = nullptr;
    quint64 FBits = 0;
    unsigned FPending = 0;
    unsigned FWidth = kMinWidth;
    unsigned FNext = kFirstCode;
    unsigned FCode = kNoCode;
};

// The image file directory, its entries in ascending tag order.
class TIfdWriter {
public:
    enum TType : quint16 { Short = 3, Long = 4, Rational = 5 };

    void entry(quint16 tag, TType type, quint32 count, quint32 valueOrOffset) {
        char e[12];
        qToLittleEndian<quint16>(tag, e);
        qToLittleEndian<quint16>(type, e + 2);
        qToLittleEndian<quint32>(count, e + 4);
        if (type == Short && count == 1) {
            qToLittleEndian<quint16>(quint16(valueOrOffset), e + 8);
            qToLittleEndian<quint16>(0, e + 10);
        } else {
            qToLittleEndian<quint32>(valueOrOffset, e + 8);
        }
        FEntries.append(e, 12);
        ++FCount;
    }

    // The directory as written at its place in the file.
    QByteArray bytes() const {
        QByteArray out(2, '\0');
        qToLittleEndian<quint16>(FCount, out.data());
        out += FEntries;
        out += QByteArray(4, '\0'); // no next directory
        return out;
    }

private:
    QByteArray FEntries;
    quint16 FCount = 0;
};

void appendLittleEndian32(QByteArray &out, quint32 value) {
    char b[4];
    qToLittleEndian<quint32>(value, b);
    out.append(b, 4);
}

} // namespace

QByteArray EncodeTiff(const QImage &page) {
    if (page.isNull())
        return {};
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const auto rowBytes = size_t(width) * 3;
    const int rowsPerStrip = qMax(1, int(kStripBytes / qMax<size_t>(rowBytes, 1)));
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    QByteArray out(8, '\0');
    out[0] = 'I';
    out[1] = 'I';
    qToLittleEndian<quint16>(42, out.data() + 2);
    std::vector<quint32> offsets;
    std::vector<quint32> counts;
    offsets.reserve(size_t(strips));
    counts.reserve(size_t(strips));
    std::vector<uchar> rows(rowBytes * size_t(rowsPerStrip) + 1);
    TLzwEncoder lzw;
    for (int first = 0; first < height; first += rowsPerStrip) {
        const int last = qMin(height, first + rowsPerStrip);
        for (int y = first; y < last; ++y)
            DifferencesFromLeft(reinterpret_cast<const quint32 *>(image.constScanLine(y)), width,
                                rows.data() + size_t(y - first) * rowBytes);
        const size_t input = size_t(last - first) * rowBytes;
        const qsizetype start = out.size();
        out.resize(start + qsizetype(TLzwEncoder::maxBytes(input)));
        auto *at = reinterpret_cast<uchar *>(out.data() + start);
        lzw.begin(at);
        lzw.add(rows.data(), rows.data() + input);
        const qsizetype length = lzw.end() - at;
        out.resize(start + length);
        offsets.push_back(quint32(start));
        counts.push_back(quint32(length));
    }
    if (out.size() % 2)
        out.append('\0'); // every offset in a TIFF file is a word boundary

    // After the strips: the values that do not fit in their entries, then
    // the directory the header points to.
    const auto bitsAt = quint32(out.size());
    const quint32 resolutionAt = bitsAt + 6 + 2;
    const quint32 offsetsAt = resolutionAt + 8;
    const quint32 countsAt = offsetsAt + 4 * quint32(strips);
    for (int i = 0; i < 3; ++i) {
        out.append(char(8));
        out.append('\0');
    }
    out.append(2, '\0');
    appendLittleEndian32(out, 72);
    appendLittleEndian32(out, 1);
    for (const quint32 o : offsets)
        appendLittleEndian32(out, o);
    for (const quint32 c : counts)
        appendLittleEndian32(out, c);
    const bool oneStrip = strips == 1;
    TIfdWriter ifd;
    ifd.entry(256, TIfdWriter::Long, 1, quint32(width));
    ifd.entry(257, TIfdWriter::Long, 1, quint32(height));
    ifd.entry(258, TIfdWriter::Short, 3, bitsAt);
    ifd.entry(259, TIfdWriter::Short, 1, 5); // LZW
    ifd.entry(262, TIfdWriter::Short, 1, 2); // RGB
    ifd.entry(273, TIfdWriter::Long, quint32(strips), oneStrip ? offsets.front() : offsetsAt);
    ifd.entry(277, TIfdWriter::Short, 1, 3);
    ifd.entry(278, TIfdWriter::Long, 1, quint32(rowsPerStrip));
    ifd.entry(279, TIfdWriter::Long, quint32(strips), oneStrip ? counts.front() : countsAt);
    ifd.entry(282, TIfdWriter::Rational, 1, resolutionAt);
    ifd.entry(283, TIfdWriter::Rational, 1, resolutionAt);
    ifd.entry(284, TIfdWriter::Short, 1, 1); // one plane, pixels interleaved
    ifd.entry(296, TIfdWriter::Short, 1, 2); // inches
    ifd.entry(317, TIfdWriter::Short, 1, 2); // horizontal differencing
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 4);
    out += ifd.bytes();
    return out;
}
