#pragma once

#include <QPdfDocument>
#include <QPdfSelection>
#include <QString>

// The text of every page of the PDF at path, as QtPdf reads it, a line
// break after each page; empty when it is no PDF QtPdf opens.
inline QString PdfText(const QString &path) {
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None)
        return {};
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text() + u'\n';
    return text;
}
