#pragma once

#include <QString>
#include <QStringList>

// The output formats in the order the format list shows them.
const QStringList &OutputFormats();

// The index in OutputFormats() that a file extension or stored format names:
// compared upper-cased, with one leading "." removed; -1 when none matches
// exactly (so "jpg", "tif" and "htm" name nothing).
int OutputFormatIndex(const QString &uzanti);
