/*
 * Animates falling characters on a grid of cells without painting anything. reset sizes the grid
 * and seeds the drops, so it has to run before step has anything to move. step draws every drop,
 * advances those due at this tick and returns the cells written.
 */
#include "dialogs/rain.h"

namespace {

QColor shade(int f) {
    return QColor(f * 150 / 255, f, f * 100 / 255);
}

} // namespace

TRain::TRain(TRandom random) : FRandom(std::move(random)) {}

QColor TRain::HeadColour(int brightness) {
    // Scales 0 to 99 up to a byte: 99 * 255 / 100 = 252, which shade turns into (148, 252, 98).
    return shade(brightness * 255 / 100);
}

QColor TRain::TrailColour(int brightness) {
    return shade(brightness * 255 / 100 / 3);
}

void TRain::reset(int bitmapWidth, int bitmapHeight) {
    FMatrixWidth = bitmapWidth / kCharWidth;
    FMatrixHeight = bitmapHeight / kCharHeight;
    FCells = QList<TCell>(qsizetype(FMatrixWidth) * (FMatrixHeight + 2));
    FDropCount = 0;
    // Two drops per column, dealt round by the modulo in addDrop: 55 columns give 110 drops.
    // kMaxDrops caps the total.
    for (int i = 0; i < 2 * FMatrixWidth; ++i)
        addDrop();
}

void TRain::addDrop() {
    if (FDropCount >= kMaxDrops)
        return;
    TDrop &d = FDrops[size_t(FDropCount)];
    d.column = FDropCount % FMatrixWidth;
    d.row = FRandom(0, FMatrixHeight - 1);
    d.speed = FRandom(1, 3);
    d.brightness = FRandom(0, 99);
    ++FDropCount;
}

TRain::TCell TRain::cell(int column, int row) const {
    if (column < 0 || column >= FMatrixWidth || row < 0 || row > FMatrixHeight + 1)
        return {};
    return FCells[qsizetype(row) * FMatrixWidth + column];
}

void TRain::setCell(int column, int row, const TCell &cell, QList<QPoint> &changed) {
    if (column < 0 || column >= FMatrixWidth || row < 0 || row > FMatrixHeight + 1)
        return;
    FCells[qsizetype(row) * FMatrixWidth + column] = cell;
    changed.append(QPoint(column, row));
}

void TRain::draw(const TDrop &d, QChar c, QList<QPoint> &changed) {
    // The cell to erase, kTrail rows up and wrapped: with 31 rows, row 20 gives -20, then 12.
    // Erasing comes first so that the head survives if both fall on one row.
    int e = d.row - kTrail;
    while (e < 0)
        e += FMatrixHeight + 1;
    setCell(d.column, e, {}, changed);
    if (d.row > 0)
        setCell(d.column, d.row - 1, {c, TrailColour(d.brightness)}, changed);
    setCell(d.column, d.row, {c, HeadColour(d.brightness)}, changed);
}

QList<QPoint> TRain::step() {
    QList<QPoint> changed;
    if (alphabet.isEmpty())
        return changed;
    for (int i = 0; i < FDropCount; ++i) {
        TDrop &d = FDrops[size_t(i)];
        draw(d, alphabet[FRandom(0, int(alphabet.size()) - 1)], changed);
        // Speed is a divisor: 1 moves on each tick, 3 on every third.
        if (FTick % d.speed == 0) {
            ++d.row;
            if (d.row > FMatrixHeight + 1) {
                d.row = 0;
                d.speed = FRandom(1, 3);
                d.brightness = FRandom(0, 99);
            }
        }
    }
    ++FTick;
    return changed;
}
