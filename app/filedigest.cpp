#include "app/filedigest.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray FileSha256(const QString &path, QString *error) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return hash.result().toHex();
}
