#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdio>

class QPdfDocument;

// The rasteriser's second process: it draws and writes the pages the main
// process hands it, so that the two cores work on one document. It speaks
// one line per message over its standard input and output, fields separated
// by blanks and percent-encoded:
//   to it:    "open PDF", "page INDEX FORMAT PATH WIDTH HEIGHT", "cancel", "close"
//   from it:  "opened PAGES" or "fail -1 REASON"; for every page "done INDEX",
//             "fail INDEX REASON" or, after a cancel, "cancelled INDEX"

// The name of its executable, beside the program's.
inline constexpr char RasterHelperName[] = "glintpage-raster";

// One message line, newline included.
QByteArray RasterLine(const QList<QByteArray> &fields);
// The fields of a line, decoded.
QList<QByteArray> RasterFields(QByteArray line);

// A page drawn at the given size and laid on white: QtPdf leaves what the page
// does not paint transparent, and a page is paper.
QImage RenderPdfPage(QPdfDocument &document, int index, const QSize &size);

// The helper's loop: reads messages from the descriptor until its input
// ends, and then returns 0 at once, the page being written finished and the
// pages still asked for dropped. Its executable takes the program's process
// number as its one argument and ends when that process ends.
int RunRasterHelper(int in, FILE *out);
