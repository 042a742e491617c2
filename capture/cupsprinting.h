#pragma once

#include <QString>

// Printing through the CUPS server. Each call talks to the server afresh, so a
// printer added or removed while the program runs is seen.

// The queue a job goes to when none is named: the user's default (the
// PRINTER or LPDEST variable, lpoptions, then the server's default), else the
// first queue there is; empty when no printer is set up at all.
QString DefaultPrinterName();

// Prints one page (1-based) of a PDF file as a job of its own on the printer,
// fitted to the printable area, titled title. The printer's own filters draw
// the page from the PDF at the printer's resolution. Empty on success, else
// the reason the server gave for refusing the job.
QString PrintPdfPage(const QString &printer, const QString &pdf, int page, const QString &title);
