#pragma once

// The names the outputs get: from the page's title or the user's own name.
// What the file system asks of any name is in app/filenames.h, included here.

#include "app/filenames.h"

#include <QDateTime>
#include <QString>

// Cleans a text so that it can stand as a file's base name: the sixteen
// characters " * + , / : ; < = > ? [ \ ] ^ | and NUL become blanks, the marks
// that change the direction of text (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) are dropped, double blanks are
// halved once, control characters and blanks are trimmed from both ends,
// dots from the start (a leading dot hides a file on Linux),
// the result is cut to 200 UTF-16 units (never inside a surrogate pair),
// and an empty result becomes "NoName".
QString SanitizeFileName(const QString &text);

// "yyyy-mm-dd_hh-nn-ss" of the given local time.
QString DateTimeText(const QDateTime &time);

// The naming choices of the capture settings.
struct TNamingSettings {
    bool custom = false;
    QString customName;
    bool includeDatetime = false;
};

// The sanitised base name of an entry: the page title, or the custom name
// (followed by a blank and the date and time when chosen).
QString BaseName(const TNamingSettings &naming, const QString &pageTitle, const QDateTime &now);

// The base name of multi-file outputs: as BaseName, but in custom mode
// followed directly by the entry's 1-based number.
QString OutputBaseNameFor(const TNamingSettings &naming, const QString &pageTitle, int currentIndex,
                          const QDateTime &now);
