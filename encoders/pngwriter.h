#pragma once

#include <QByteArray>

class QImage;

// A page as a PNG file: 8-bit RGB, not interlaced, 72 dots per inch,
// compressed by libdeflate at level 6 (the files of zlib's level 6 in about
// half the time). Text on a flat page compresses best unfiltered, since its
// glyphs repeat byte for byte; photos and gradients best with each row's
// Sub or Up filter, whichever leaves the smaller differences. Every
// sixteenth band of eight rows is compressed both ways at a fast level, and
// the page takes the smaller. Empty when there is no memory for it.
QByteArray EncodePng(const QImage &page);
