#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// List files: plain text, one entry a line, no header and no escaping.

// Reads every line of a list file: strict UTF-8 first (a UTF-8 BOM skipped);
// when the bytes are not UTF-8, again by byte-order mark or in the locale's
// character set. Throws TAppError with the system's reason when the file
// cannot be read.
QStringList ReadListFile(const QString &fileName);

// The lines of a list file's contents, decoded as ReadListFile does.
QStringList DecodeListFile(const QByteArray &bytes);

// Writes the entries in the locale's character set, each followed by CR LF,
// through a temporary file so that a failed save never destroys the file it
// was replacing. Throws TAppError with the system's reason on failure.
void WriteListFile(const QString &fileName, const QStringList &entries);

// The contents WriteListFile writes for the entries.
QByteArray EncodeListFile(const QStringList &entries);
