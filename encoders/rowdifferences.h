#pragma once

#include <QtGlobal>

// A row of 0xffRRGGBB words as the R, G, B bytes of each pixel less those of
// another, modulo 256: from the pixel to its left (TIFF's horizontal
// predictor, PNG's Sub filter; the first pixel is kept as it is), or from
// the pixel above (PNG's Up filter); or the R, G, B bytes themselves. Each
// writes 3 x width bytes and may write one more after them, which out must
// leave room for.
void DifferencesFromLeft(const quint32 *pixels, int width, uchar *out);
void DifferencesFromAbove(const quint32 *pixels, const quint32 *above, int width, uchar *out);
void RgbBytes(const quint32 *pixels, int width, uchar *out);
