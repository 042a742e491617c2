/*
 * Writes ZIP entries one after another, then the central directory that lists them. Each entry is
 * a local header followed by its data, and is remembered in FEntries with the offset where its
 * header began. finish() must come last, as it builds the directory from that list. Output goes
 * through put(), which counts FOffset, the source of all offsets.
 */
#include "archive/zipwriter.h"

#include "app/partfile.h"

#include <QDateTime>
#include <QFile>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A 32-bit field holding this value means "look in the ZIP64 record", so a size of exactly this
// much already needs one.
constexpr qint64 kZip32Limit = 0xFFFFFFFF;
constexpr qint64 kCopyChunk = 1 << 20;

// Lowest byte first: 0x0800 in two bytes becomes 00 08.
QByteArray littleEndian(quint64 value, int bytes) {
    QByteArray out(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

QByteArray le16(quint64 v) {
    return littleEndian(v, 2);
}
QByteArray le32(quint64 v) {
    return littleEndian(v, 4);
}
QByteArray le64(quint64 v) {
    return littleEndian(v, 8);
}

// The entries' time in the form ZIP keeps it.
quint32 dosTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are halved to fit five bits: 13:45:31 is kept as 13, 45 and 15, and reads back as
    // 13:45:30.
    const quint32 time = quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return (date << 16) | time;
}

QByteArray deflated(const QByteArray &bytes) {
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and checksum, which is
    // what a ZIP entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that a single deflate() call can finish.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

// Start from 0 and pass each result back in to sum data that comes in pieces.
quint32 TZipWriter::Crc(quint32 crc, const QByteArray &bytes) {
    return quint32(crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

bool TZipWriter::put(const QByteArray &bytes) {
    if (!FOut->write(bytes)) {
        FError = FOut->error();
        return false;
    }
    FOffset += bytes.size();
    return true;
}

// Sizes and CRC go ahead of the data, so they must be known before the entry is written.
bool TZipWriter::header(const TEntry &entry) {
    const bool big = entry.size >= kZip32Limit || entry.compressed >= kZip32Limit;
    QByteArray extra;
    // When either size is too big, both go into the extra field, unpacked size first, and both
    // 32-bit fields hold the marker.
    if (big)
        extra = le16(0x0001) + le16(16) + le64(quint64(entry.size)) + le64(quint64(entry.compressed));
    const quint32 when = dosTime();
    return put(le32(0x04034b50) + le16(big ? 45 : 20) + le16(0x0800) + le16(entry.method) +
               le16(when & 0xFFFF) + le16(when >> 16) + le32(entry.crc) +
               le32(big ? kZip32Limit : quint64(entry.compressed)) +
               le32(big ? kZip32Limit : quint64(entry.size)) + le16(quint64(entry.name.size())) +
               le16(quint64(extra.size())) + entry.name + extra);
}

bool TZipWriter::addStoredFile(const QString &name, const QString &path, qint64 size, quint32 crc) {
    // Stored, so both sizes are the same. The offset is taken before header() moves it on.
    TEntry entry{name.toUtf8(), 0, crc, size, size, FOffset};
    if (!header(entry))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FError = u"%1 cannot be read: %2"_s.arg(path, file.errorString());
        return false;
    }
    qint64 copied = 0;
    while (copied < size) {
        const QByteArray chunk = file.read(qMin(kCopyChunk, size - copied));
        // The header has already promised size bytes, so a shorter file is an error, and its entry
        // isn't listed.
        if (chunk.isEmpty()) {
            FError = u"%1 ended before its %2 bytes"_s.arg(path).arg(size);
            return false;
        }
        if (!put(chunk))
            return false;
        copied += chunk.size();
    }
    FEntries.append(entry);
    return true;
}

bool TZipWriter::addBytes(const QString &name, const QByteArray &bytes) {
    const QByteArray packed = deflated(bytes);
    // The CRC is that of the bytes before packing, as ZIP wants it.
    TEntry entry{name.toUtf8(), 8, Crc(0, bytes), packed.size(), bytes.size(), FOffset};
    if (!header(entry) || !put(packed))
        return false;
    FEntries.append(entry);
    return true;
}

bool TZipWriter::finish() {
    const qint64 directoryStart = FOffset;
    const quint32 when = dosTime();
    for (const TEntry &entry : std::as_const(FEntries)) {
        const bool bigSize = entry.size >= kZip32Limit || entry.compressed >= kZip32Limit;
        const bool bigOffset = entry.offset >= kZip32Limit;
        QByteArray extra;
        // Unlike the local header, the directory lists just the values that didn't fit, in this
        // fixed order. A small entry beyond the 4 GiB mark gets its offset alone: 8 bytes, after 4
        // bytes of tag and length.
        if (bigSize)
            extra += le64(quint64(entry.size)) + le64(quint64(entry.compressed));
        if (bigOffset)
            extra += le64(quint64(entry.offset));
        if (!extra.isEmpty())
            extra = le16(0x0001) + le16(quint64(extra.size())) + extra;
        const quint16 version = extra.isEmpty() ? 20 : 45;
        if (!put(le32(0x02014b50) + le16((3 << 8) | version) + le16(version) + le16(0x0800) +
                 le16(entry.method) + le16(when & 0xFFFF) + le16(when >> 16) + le32(entry.crc) +
                 le32(bigSize ? kZip32Limit : quint64(entry.compressed)) +
                 le32(bigSize ? kZip32Limit : quint64(entry.size)) + le16(quint64(entry.name.size())) +
                 le16(quint64(extra.size())) + le16(0) + le16(0) + le16(0) + le32(0100644u << 16) +
                 le32(bigOffset ? kZip32Limit : quint64(entry.offset)) + entry.name + extra))
            return false;
    }
    const qint64 directorySize = FOffset - directoryStart;
    const qint64 count = FEntries.size();
    // 0xFFFF is the marker for the 16-bit entry count, so 65535 entries already need ZIP64.
    const bool zip64 = count >= 0xFFFF || directoryStart >= kZip32Limit || directorySize >= kZip32Limit;
    if (zip64) {
        const qint64 recordStart = FOffset;
        // 44 is the record's length after its first 12 bytes: 2+2+4+4 and four fields of 8. The
        // locator after it gives recordStart, so readers coming from the end can find the record.
        if (!put(le32(0x06064b50) + le64(44) + le16((3 << 8) | 45) + le16(45) + le32(0) + le32(0) +
                 le64(quint64(count)) + le64(quint64(count)) + le64(quint64(directorySize)) +
                 le64(quint64(directoryStart))) ||
            !put(le32(0x07064b50) + le32(0) + le64(quint64(recordStart)) + le32(1)))
            return false;
    }
    // Readers look for this closing record first; with ZIP64 its fields hold markers that send
    // them to the larger one.
    return put(le32(0x06054b50) + le16(0) + le16(0) + le16(zip64 ? 0xFFFF : quint64(count)) +
               le16(zip64 ? 0xFFFF : quint64(count)) + le32(zip64 ? kZip32Limit : quint64(directorySize)) +
               le32(zip64 ? kZip32Limit : quint64(directoryStart)) + le16(0));
}
