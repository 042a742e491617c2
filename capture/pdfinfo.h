#pragma once

#include <QByteArray>
#include <QString>

// The PDF with its document information set: its title (the page's) and the
// program that made it. The rest of the document is written as it was read.
// A document that cannot be read is given back unchanged, with error set.
QByteArray WithPdfInfo(const QByteArray &pdf, const QString &title, const QString &creator,
                       QString *error = nullptr);
