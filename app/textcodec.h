#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Splits text at CR LF, lone CR and lone LF. A final line ending does not
// start another, empty line.
QStringList SplitLines(const QString &text);

// Decodes text whose encoding is told by a byte-order mark (UTF-8, UTF-16 LE
// or BE), or else is the locale's character set. In a UTF-8 locale, bytes that
// are not valid UTF-8 are read as Windows-1252 instead.
QString DecodeBomOrLocaleText(const QByteArray &bytes);

// Encodes text in the locale's character set; a character the set cannot
// hold becomes "?". In a UTF-8 locale this is plain UTF-8 without a BOM.
QByteArray EncodeLocaleText(const QString &text);
