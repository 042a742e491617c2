/*
 * Writes WARC records to a file, each compressed on its own, and keeps running totals of what
 * reaches the disk. write() passes a record's parts through one deflate stream, and put() writes
 * the output and updates size, CRC and hash. The first error is kept and blocks further records.
 */
#include "archive/warcfile.h"

#include "archive/zipwriter.h"

#include <QIODevice>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr qint64 kChunk = 1 << 20;
}

bool TWarcFile::open(const QString &path) {
    FPath = path;
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(FFile.errorString());
    return true;
}

bool TWarcFile::fail(const QString &why) {
    if (FError.isEmpty())
        FError = u"%1 cannot be written: %2"_s.arg(FPath, why);
    return false;
}

// The totals count compressed bytes, as they lie in the file, because the ZIP stores the file
// unchanged.
bool TWarcFile::put(const QByteArray &bytes) {
    if (FFile.write(bytes) != bytes.size())
        return fail(FFile.errorString());
    FSize += bytes.size();
    FCrc = TZipWriter::Crc(FCrc, bytes);
    FHash.addData(bytes);
    return true;
}

bool TWarcFile::write(const QByteArray &header, const QByteArray &start, QIODevice *rest, qint64 size,
                      qint64 *offset, qint64 *length) {
    if (!FError.isEmpty())
        return false;
    *offset = FSize;
    z_stream stream{};
    // A gzip member of its own (window bits 15, plus 16 for the gzip wrapper).
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(kChunk), Qt::Uninitialized);
    // Parts share one stream, so header, block and ending form a single gzip member.
    const auto feed = [&](const QByteArray &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        // A full output buffer may mean that more is waiting, so deflate() runs again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            if (!put(out.left(out.size() - qsizetype(stream.avail_out))))
                return false;
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
        return true;
    };
    bool ok = feed(header, Z_NO_FLUSH) && feed(start, Z_NO_FLUSH);
    for (qint64 read = 0; ok && read < size;) {
        const QByteArray chunk = rest->read(qMin(kChunk, size - read));
        if (chunk.isEmpty()) {
            ok = fail(u"a body being archived could not be read back"_s);
            break;
        }
        read += chunk.size();
        ok = feed(chunk, Z_NO_FLUSH);
    }
    // Two line breaks end a WARC record and aren't part of its Content-Length; Z_FINISH completes
    // the member.
    ok = ok && feed(QByteArrayLiteral("\r\n\r\n"), Z_FINISH);
    deflateEnd(&stream);
    *length = FSize - *offset;
    return ok;
}

bool TWarcFile::close() {
    if (!FFile.isOpen())
        return FError.isEmpty();
    // Buffered bytes may fail to reach the disk only now, so the flush is checked before the file
    // counts as done.
    if (!FFile.flush() || !FError.isEmpty()) {
        fail(FFile.errorString());
        FFile.close();
        return false;
    }
    FFile.close();
    return true;
}
