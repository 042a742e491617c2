#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

// A page reduced to at most 256 colours for GIF. A page that has no more
// keeps every colour exactly. Otherwise the palette holds white and black
// first, then the page's most frequent colours at full precision (a page's
// paper, text and the edges of its letters are a few colours used many
// times); the other pixels take the nearest entry, and only they pass their
// error on to their neighbours (Floyd-Steinberg), so that photographs are
// dithered and flat paper and text stay exact.
struct TGifPalette {
    std::array<std::uint32_t, 256> colours{}; // 0xRRGGBB
    int size = 0;
    std::vector<std::uint8_t> indices; // one per pixel, row by row
};

TGifPalette QuantiseForGif(const QImage &image);
