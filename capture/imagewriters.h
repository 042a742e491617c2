#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The file extension of an image output format ("JPEG" -> ".jpg"), empty for
// a format that is not an image format.
QString ImageExtension(const QString &format);

// Empty when the writer of the format is present; otherwise what is missing.
// The encoders Qt brings are looked for once, on the first call.
QString MissingImageWriter(const QString &format);
// What MissingImageWriter says of every image format that is missing.
QStringList MissingImageWriters();
// As MissingImageWriter, against the given list of Qt's image formats.
QString MissingImageWriter(const QString &format, const QList<QByteArray> &supported);

// Encodes one page image in the output format and writes it to path through
// a temporary file, replacing any file there: a failure never leaves half an
// image behind. JPEG at quality 90, baseline; PNG; TIFF; GIF reduced to a
// 256-colour palette; BMP with 32 bits per pixel. Returns an error text, or
// empty on success.
QString WritePageImage(const QImage &image, const QString &format, const QString &path);
