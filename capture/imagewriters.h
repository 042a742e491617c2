#pragma once

#include <QImage>
#include <QString>

// One pixel is one PDF point: every page image states 72 dots per inch, so
// that it prints at the size of the page it was drawn from.
constexpr int kPageDotsPerMeter = 2835;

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
