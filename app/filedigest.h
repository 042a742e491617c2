#pragma once

#include <QByteArray>
#include <QString>

// The SHA-256 of the file at path in hexadecimal, read in pieces; empty, with
// the reason in *error when given, when it cannot be read.
QByteArray FileSha256(const QString &path, QString *error = nullptr);
