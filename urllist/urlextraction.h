#pragma once

#include <QString>
#include <QStringList>

// Appends to foundUrls every web address found in one line of text, left to
// right: a final "." is dropped from each, then a final ")".
void URLfromString(const QString &satir, QStringList &foundUrls);

// The lines an "Add" makes of the text: every line that does not begin with
// "http" (in any case) gets "https://" in front; a final line break adds no
// empty line.
QStringList PrefixedLines(const QString &text);

// What "Add" appends to the list from the prefixed lines: with autoDetect,
// the addresses found in them; without, the lines themselves.
QStringList UrlsToAdd(const QStringList &prefixedLines, bool autoDetect);
