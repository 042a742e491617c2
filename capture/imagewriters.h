#pragma once

#include <QImage>
#include <QString>

// The file extension of an image output format ("JPEG" -> ".jpg"), empty for
// a format that is not an image format.
QString ImageExtension(const QString &format);

// Encodes one page image in the output format and writes it to path through
// a temporary file, replacing any file there: a failure never leaves half an
// image behind. JPEG at quality 90, baseline; PNG; TIFF with LZW; GIF reduced
// to a 256-colour palette; BMP with 32 bits per pixel; every encoder is
// linked into the program, so none can be missing. Returns an error text, or
// empty on success.
QString WritePageImage(const QImage &image, const QString &format, const QString &path);
