#include "encoders/rowdifferences.h"

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes of a word are subtracted all at once, without borrows between
// them (four pixels at a time where SSE2 is there, as on every x86-64), and
// each pixel is stored as four bytes whose last the next pixel overwrites.

namespace {

// Four-byte differences laid out as R, G, B and a byte to be overwritten.
quint32 rgbOrder(quint32 difference) {
    return ((difference >> 16) & 0xFF) | (difference & 0xFF00) | ((difference & 0xFF) << 16);
}

quint32 bytewiseMinus(quint32 a, quint32 b) {
    constexpr quint32 kHigh = 0x80808080u;
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

#if defined(__SSE2__)
void storeFour(__m128i difference, uchar *out) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i middle = _mm_set1_epi32(0xFF00);
    const __m128i rgb = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(difference, 16), low), _mm_and_si128(difference, middle)),
        _mm_slli_epi32(_mm_and_si128(difference, low), 16));
    alignas(16) quint32 words[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(words), rgb);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(words[i], out + 3 * i);
}

__m128i load(const quint32 *pixels) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels));
}
#endif

} // namespace

void DifferencesFromLeft(const quint32 *pixels, int width, uchar *out) {
    int x = 0;
#if defined(__SSE2__)
    __m128i previous = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4, out += 12) {
        const __m128i p = load(pixels + x);
        // The pixels before these four: the last of the previous four first.
        const __m128i before = _mm_or_si128(_mm_slli_si128(p, 4), _mm_srli_si128(previous, 12));
        storeFour(_mm_sub_epi8(p, before), out);
        previous = p;
    }
#endif
    quint32 before = x > 0 ? pixels[x - 1] : 0;
    for (; x < width; ++x, out += 3) {
        qToLittleEndian<quint32>(rgbOrder(bytewiseMinus(pixels[x], before)), out);
        before = pixels[x];
    }
}

void DifferencesFromAbove(const quint32 *pixels, const quint32 *above, int width, uchar *out) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4, out += 12)
        storeFour(_mm_sub_epi8(load(pixels + x), load(above + x)), out);
#endif
    for (; x < width; ++x, out += 3)
        qToLittleEndian<quint32>(rgbOrder(bytewiseMinus(pixels[x], above[x])), out);
}

void RgbBytes(const quint32 *pixels, int width, uchar *out) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4, out += 12)
        storeFour(load(pixels + x), out);
#endif
    for (; x < width; ++x, out += 3)
        qToLittleEndian<quint32>(rgbOrder(pixels[x]), out);
}
