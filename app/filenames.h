#pragma once

#include <QString>

// What the file system asks of a name, for every part of the program that
// writes files.

// The text cut to at most units UTF-16 units, never inside a surrogate pair.
QString CutUtf16(const QString &text, qsizetype units);

// folderPrefix + stem + suffix, with the stem shortened (by whole characters)
// until the file name fits in 255 bytes of UTF-8. The prefix is the folder
// with its trailing separator, or empty.
QString FitFileName(const QString &folderPrefix, const QString &stem, const QString &suffix);

// The path itself when nothing exists there, otherwise the first of
// "stem (2).ext", "stem (3).ext", ... that names nothing. Every name it
// returns fits the 255 bytes a Linux file name may have: the stem is
// shortened, never the number or the extension.
QString UniqueFileName(const QString &path);

// The folder text with a trailing separator added when it has none.
QString WithTrailingSeparator(const QString &folder);
