#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Returns the contents of the named section of an ELF file (32 or 64 bit,
// little-endian). Throws TAppError when the file cannot be read, is not such
// an ELF file, its headers point outside the file, or the section is absent.
QByteArray ReadElfSection(const QString &fileName, const QByteArray &sectionName);

// The same over a device opened for reading and able to seek; fileName only
// names it in errors.
QByteArray ReadElfSection(QIODevice &file, const QString &fileName, const QByteArray &sectionName);
