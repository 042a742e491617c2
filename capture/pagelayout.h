#pragma once

#include <QPageLayout>

// The paper and margins of every print to PDF: the print defaults of the
// Chromium engine the program's text was written for (US Letter, 8.5 x 11 in,
// with 0.4 in on every side), not Qt WebEngine's own (A4 without margins,
// which puts text against the paper's edge). Landscape swaps width and height.
QPageLayout DefaultPdfPageLayout(bool landscape);
