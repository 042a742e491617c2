#pragma once

#include <QColor>
#include <QImage>

// Page images for the encoders' tests, each built to reach a case: flat
// colour (long runs), noise (nothing repeats), a gradient, and text on white
// as a rendered page holds it.
QImage filledPage(int width, int height, QColor colour);
QImage noisePage(int width, int height);
QImage gradientPage(int width, int height);
QImage textPage();

// Adds the column "page" and a row for each page a lossless encoder must give
// back exactly: the pages above, a single pixel, a single column, and input
// in 24 bits and with alpha.
void addLosslessPageRows();
