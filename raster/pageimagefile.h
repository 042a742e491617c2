#pragma once

#include <QImage>
#include <QString>

// Encodes one page image in the output format and writes it to path through
// a part file, replacing any file there: a failure never leaves half an image
// behind. Returns an error text naming the path, or empty on success.
QString WritePageImage(const QImage &image, const QString &format, const QString &path);
