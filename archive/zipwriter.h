#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TPartFile;

// Writes a ZIP file into a part file, entry by entry, with ZIP64 records
// where a size or an offset needs them. An entry is stored as it is (an
// already compressed file, copied from the disk) or deflated from memory.
class TZipWriter {
public:
    explicit TZipWriter(TPartFile *out) : FOut(out) {}

    // Copies the file at path in as name, stored; size and crc as the caller
    // counted them while writing it.
    bool addStoredFile(const QString &name, const QString &path, qint64 size, quint32 crc);
    // The bytes as name, deflated.
    bool addBytes(const QString &name, const QByteArray &bytes);
    // Writes the central directory.
    bool finish();

    const QString &error() const { return FError; }

    // The CRC-32 of bytes, carried on from crc.
    static quint32 Crc(quint32 crc, const QByteArray &bytes);

private:
    struct TEntry {
        QByteArray name;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 compressed = 0;
        qint64 size = 0;
        qint64 offset = 0;
    };
    bool header(const TEntry &entry);
    bool put(const QByteArray &bytes);

    TPartFile *FOut;
    QList<TEntry> FEntries;
    qint64 FOffset = 0;
    QString FError;
};
