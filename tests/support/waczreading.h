#pragma once

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// The SHA-256 of bytes in hexadecimal, as the archive and the report give it.
inline QString Sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What a WACZ file holds, as read by Python's own ZIP, gzip and hash code
// (archive/read_wacz.py), not by the program's writer: its entries, its
// records with their digests checked, where its index lines land, its pages
// and whether its package's hashes match. Empty, with *error, when it could
// not be read.
inline QJsonObject ReadWacz(const QString &path, QString *error) {
    QProcess reader;
    reader.start(QStringLiteral("python3"), {QStringLiteral(GLINTPAGE_WACZ_READER), path});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        *error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// The records of a read archive of that type and target.
inline QList<QJsonObject> RecordsOf(const QJsonObject &wacz, const QString &type, const QString &uri) {
    QList<QJsonObject> found;
    for (const QJsonValue &record : wacz.value(QStringLiteral("records")).toArray())
        if (record[QStringLiteral("type")].toString() == type &&
            record[QStringLiteral("uri")].toString() == uri)
            found.append(record.toObject());
    return found;
}
