#pragma once

#include <QChar>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>

// The falling characters of the About window, as a grid of cells that a
// widget paints. Each step changes a few cells and says which, so the widget
// repaints only those. Randomness comes from a function the owner gives
// (lo and hi inclusive), so a test can make it predictable.
class TRain {
public:
    using TRandom = std::function<int(int lo, int hi)>;

    struct TDrop {
        int column = 0;
        int row = 0;
        int speed = 1;
        int brightness = 0;
    };
    struct TCell {
        QChar character;
        QColor colour = Qt::black;
    };

    static constexpr int kCharWidth = 8;
    static constexpr int kCharHeight = 12;
    static constexpr int kMaxDrops = 5000;
    static constexpr int kTrail = 40;

    explicit TRain(TRandom random);

    // RainAlphabet.
    QString alphabet = QStringLiteral("qlq");

    // Re-seeds every drop for a window of the given outer size; every cell is black.
    void reset(int bitmapWidth, int bitmapHeight);
    // One step of the animation: the cells it changed.
    QList<QPoint> step();

    int matrixWidth() const { return FMatrixWidth; }
    int matrixHeight() const { return FMatrixHeight; }
    int dropCount() const { return FDropCount; }
    int tick() const { return FTick; }
    const TDrop &drop(int i) const { return FDrops[size_t(i)]; }
    TDrop &drop(int i) { return FDrops[size_t(i)]; }
    // A cell of the grid; rows run to matrixHeight + 1, where drops end.
    TCell cell(int column, int row) const;

    static QColor HeadColour(int brightness);
    static QColor TrailColour(int brightness);

private:
    void addDrop();
    void draw(const TDrop &d, QChar c, QList<QPoint> &changed);
    void setCell(int column, int row, const TCell &cell, QList<QPoint> &changed);

    TRandom FRandom;
    std::array<TDrop, kMaxDrops> FDrops{};
    int FDropCount = 0;
    int FTick = 0;
    int FMatrixWidth = 0;
    int FMatrixHeight = 0;
    QList<TCell> FCells;
};
