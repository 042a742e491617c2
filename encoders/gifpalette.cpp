/*
 * Counts the page's colours, builds a palette from the counts, then maps each pixel to an entry.
 * With 256 colours or fewer each gets its own entry; otherwise white, black and the frequent
 * colours come first and MedianCut fills the places left from the rest. The mapping looks a pixel
 * up in entryOf and only on a miss searches for the nearest entry, with the error of earlier
 * pixels added. Colours are handled as 0xRRGGBB with the top byte cleared.
 */
#include "encoders/gifpalette.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

int channel(std::uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

// Left squared, since it is only compared; at most 3 * 255 * 255 = 195075, which an int holds.
int distance(std::uint32_t a, int r, int g, int b) {
    const int dr = channel(a, 16) - r;
    const int dg = channel(a, 8) - g;
    const int db = channel(a, 0) - b;
    return dr * dr + dg * dg + db * db;
}

// Up to count colours standing for the given ones (with how often each is
// used): the set is cut in two at its weighted median along its widest
// channel, the box holding the most use first, and each box gives its mean.
std::vector<std::uint32_t> MedianCut(std::vector<std::pair<int, std::uint32_t>> &colours, int count) {
    // A box is the range from begin up to, not including, end in colours; weight is the sum of the
    // counts in it.
    struct TBox {
        size_t begin, end;
        qint64 weight;
    };
    const auto weightOf = [&colours](size_t begin, size_t end) {
        qint64 weight = 0;
        for (size_t i = begin; i < end; ++i)
            weight += colours[i].first;
        return weight;
    };
    std::vector<TBox> boxes;
    if (!colours.empty())
        boxes.push_back({0, colours.size(), weightOf(0, colours.size())});
    // Each pass adds one box, so the loop ends at count boxes or when no box holds more than one
    // colour.
    while (int(boxes.size()) < count) {
        // The heaviest box that can still be cut.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin > 1 &&
                (pick == boxes.size() || boxes[i].weight > boxes[pick].weight))
                pick = i;
        }
        if (pick == boxes.size())
            break;
        TBox &box = boxes[pick];
        int widest = 16;
        int widestRange = -1;
        for (const int shift : {16, 8, 0}) {
            int low = 255, high = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                low = std::min(low, channel(colours[i].second, shift));
                high = std::max(high, channel(colours[i].second, shift));
            }
            if (high - low > widestRange) {
                widestRange = high - low;
                widest = shift;
            }
        }
        std::sort(colours.begin() + qsizetype(box.begin), colours.begin() + qsizetype(box.end),
                  [widest](const auto &a, const auto &b) {
                      return channel(a.second, widest) < channel(b.second, widest);
                  });
        qint64 half = 0;
        size_t cut = box.begin;
        while (cut + 1 < box.end && (half += colours[cut].first) * 2 < box.weight)
            ++cut;
        cut = std::max(cut, box.begin) + 1;
        // upper is worked out before box.end changes, and box is finished before push_back, which
        // may move the boxes and leave the reference dangling.
        const TBox upper{cut, box.end, weightOf(cut, box.end)};
        box.end = cut;
        box.weight -= upper.weight;
        boxes.push_back(upper);
    }
    std::vector<std::uint32_t> means;
    for (const TBox &box : boxes) {
        qint64 sums[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i) {
            sums[0] += qint64(channel(colours[i].second, 16)) * colours[i].first;
            sums[1] += qint64(channel(colours[i].second, 8)) * colours[i].first;
            sums[2] += qint64(channel(colours[i].second, 0)) * colours[i].first;
        }
        // At least 1 keeps the division defined. Adding half the weight rounds to the nearest: red
        // 10 used three times and red 20 used once give (50 + 2) / 4 = 13.
        const qint64 weight = std::max<qint64>(1, box.weight);
        means.push_back(std::uint32_t((sums[0] + weight / 2) / weight) << 16 |
                        std::uint32_t((sums[1] + weight / 2) / weight) << 8 |
                        std::uint32_t((sums[2] + weight / 2) / weight));
    }
    return means;
}

} // namespace

// An image without pixels gives size 0 and no indices.
TGifPalette QuantiseForGif(const QImage &source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    TGifPalette result;
    result.indices.resize(size_t(w) * size_t(h));

    QHash<std::uint32_t, int> counts;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ++counts[line[x] & 0xFFFFFF];
    }
    std::vector<std::pair<int, std::uint32_t>> byCount;
    byCount.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(it.value(), it.key());
    // The most frequent first; equal counts in a fixed order, so that a page always gives the same file.
    std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    QHash<std::uint32_t, int> entryOf;
    const auto add = [&](std::uint32_t rgb) {
        // White and black may turn up again among the page's colours, and a mean may equal an
        // existing entry; the repeat is dropped and takes no place.
        if (result.size < 256 && !entryOf.contains(rgb)) {
            entryOf.insert(rgb, result.size);
            result.colours[size_t(result.size++)] = rgb;
        }
    };
    if (byCount.size() <= 256) {
        for (const auto &entry : byCount)
            add(entry.second);
    } else {
        add(kWhite);
        add(kBlack);
        // Colours used many times get entries of their own; the rest (a
        // photograph's, mostly each used a few times) share the entries left,
        // at least a quarter of the palette, cut from their own spread.
        const qsizetype frequent = qsizetype(w) * h / 10000 + 2;
        size_t exact = 0;
        // For a page of 1000 by 1000 pixels, frequent is 102. byCount is sorted, so the first
        // colour below that ends the loop; stopping at 192 entries leaves 64 for the means.
        while (exact < byCount.size() && result.size < 192 && byCount[exact].first >= frequent)
            add(byCount[exact++].second);
        std::vector<std::pair<int, std::uint32_t>> rest(byCount.begin() + qsizetype(exact), byCount.end());
        for (const std::uint32_t rgb : MedianCut(rest, 256 - result.size))
            add(rgb);
    }

    // Errors of the pixels that have no exact entry, carried along this row and the next.
    std::vector<int> error(size_t(w + 2) * 3 * 2, 0);
    QHash<std::uint32_t, int> nearestOf;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        // The two rows swap roles with the parity of y. Pixel x has slot x + 1, so shares sent
        // left of the first pixel or right of the last land in spare slots.
        int *here = error.data() + size_t(y % 2) * size_t(w + 2) * 3;
        int *below = error.data() + size_t((y + 1) % 2) * size_t(w + 2) * 3;
        // From the second row on, this still holds the used errors of the row above.
        std::fill(below, below + size_t(w + 2) * 3, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t rgb = line[x] & 0xFFFFFF;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // An exact pixel neither uses nor passes on any error; what its neighbours sent it is
            // dropped.
            if (const auto exact = entryOf.constFind(rgb); exact != entryOf.cend()) {
                result.indices[i] = std::uint8_t(*exact);
                continue;
            }
            int *e = here + size_t(x + 1) * 3;
            // Errors are kept in sixteenths: a stored 56 adds 3. The clamp keeps each channel
            // within its eight bits for the packing below.
            const int r = std::clamp(channel(rgb, 16) + e[0] / 16, 0, 255);
            const int g = std::clamp(channel(rgb, 8) + e[1] / 16, 0, 255);
            const int b = std::clamp(channel(rgb, 0) + e[2] / 16, 0, 255);
            const std::uint32_t wanted = std::uint32_t(r << 16 | g << 8 | b);
            auto found = nearestOf.constFind(wanted);
            // The search runs once for each corrected colour; on equal distances the lower entry
            // stays.
            if (found == nearestOf.cend()) {
                int best = 0;
                for (int k = 1; k < result.size; ++k) {
                    if (distance(result.colours[size_t(k)], r, g, b) <
                        distance(result.colours[size_t(best)], r, g, b))
                        best = k;
                }
                found = nearestOf.insert(wanted, best);
            }
            result.indices[i] = std::uint8_t(*found);
            const std::uint32_t chosen = result.colours[size_t(*found)];
            const int spread[3] = {r - channel(chosen, 16), g - channel(chosen, 8), b - channel(chosen, 0)};
            // The shares 7, 3, 5 and 1 add up to sixteen sixteenths: an error of 16 sends 7 to the
            // right and 3, 5 and 1 to the row below, from left to right.
            for (int c = 0; c < 3; ++c) {
                here[size_t(x + 2) * 3 + size_t(c)] += spread[c] * 7;
                below[size_t(x) * 3 + size_t(c)] += spread[c] * 3;
                below[size_t(x + 1) * 3 + size_t(c)] += spread[c] * 5;
                below[size_t(x + 2) * 3 + size_t(c)] += spread[c];
            }
        }
    }
    return result;
}
