#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

class QIODevice;

// One WARC file being written: every record its own gzip member, so that a
// reader can start at any record's offset. Counts the file's size, CRC-32 and
// SHA-256 as it goes, for the package that holds it.
class TWarcFile {
public:
    TWarcFile() = default;
    TWarcFile(const TWarcFile &) = delete;
    TWarcFile &operator=(const TWarcFile &) = delete;

    bool open(const QString &path);
    // Writes a record: its header lines (ending in the blank line), then its
    // block, made of start and size bytes read from rest (which may be null
    // when size is 0). *offset and *length: where its member lies.
    bool write(const QByteArray &header, const QByteArray &start, QIODevice *rest, qint64 size,
               qint64 *offset, qint64 *length);
    bool close();

    const QString &path() const { return FPath; }
    qint64 size() const { return FSize; }
    quint32 crc() const { return FCrc; }
    QByteArray sha256() const { return FHash.result().toHex(); }
    const QString &error() const { return FError; }

private:
    bool put(const QByteArray &bytes);
    bool fail(const QString &why);

    QFile FFile;
    QString FPath;
    qint64 FSize = 0;
    quint32 FCrc = 0;
    QCryptographicHash FHash{QCryptographicHash::Sha256};
    QString FError;
};
