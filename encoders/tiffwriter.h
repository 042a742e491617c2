#pragma once

#include <QByteArray>

class QImage;

// A page as a baseline TIFF 6.0 file: 8-bit RGB in strips of about 8 KiB,
// LZW with the horizontal predictor, 72 dots per inch. Written by our own
// encoder rather than libtiff's, which spends most of a page's time in its
// general-purpose code table and copies every row before predicting it.
QByteArray EncodeTiff(const QImage &page);
