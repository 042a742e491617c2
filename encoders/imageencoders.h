#pragma once

// The page image encoders: pixels in, file bytes out. They know nothing of
// pages, browsers or files, and use nothing of the program's but Qt.

#include <QImage>
#include <QString>

#include <functional>

// One pixel is one PDF point: every page image states 72 dots per inch, so
// that it prints at the size of the page it was drawn from.
constexpr int kPageDotsPerMeter = 2835;

// The file extension of an image output format ("JPEG" -> ".jpg"), empty for
// a format that is not an image format.
QString ImageExtension(const QString &format);

// Takes the encoded bytes in order; false when they could not be kept.
using TByteSink = std::function<bool(const QByteArray &bytes)>;

// Encodes one page image in the output format into the sink: JPEG at
// quality 90, baseline; PNG; TIFF with LZW; GIF reduced to a 256-colour
// palette; BMP with 32 bits per pixel. Every encoder is linked into the
// program, so none can be missing. Returns an error text, or empty on success;
// when the sink refused bytes, the sink knows why better than the text says.
QString EncodePageImage(const QImage &image, const QString &format, const TByteSink &sink);
