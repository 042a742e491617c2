#pragma once

#include <QString>

#include <functional>

class QPdfDocument;

struct TRasterResult {
    enum TStatus { Ok, OpenFailed, PageFailed };
    TStatus status = Ok;
    QString message;
    int pagesWritten = 0;
};

// Writes every page of the PDF as one image file, outputroot + "-" + the
// page number in at least six digits + the format's extension, one pixel per
// PDF point, one page in memory at a time. The format is asked for afresh at
// every page; betweenPages runs after each page so the window stays alive.
TRasterResult PDFResimKaydetPDFium(QPdfDocument &FCtrl, const QString &pdfdosya, const QString &outputroot,
                                   const std::function<QString()> &format,
                                   const std::function<void()> &betweenPages = {});
