#pragma once

#include <QDateTime>
#include <QString>

// Cleans a text so that it can stand as a file's base name: the sixteen
// characters " * + , / : ; < = > ? [ \ ] ^ | and NUL become blanks, double blanks are
// halved once, control characters and blanks are trimmed from both ends,
// dots from the start (a leading dot hides a file on Linux),
// the result is cut to 200 UTF-16 units (never inside a surrogate pair),
// and an empty result becomes "NoName".
QString SanitizeFileName(const QString &text);

// The path itself when nothing exists there, otherwise the first of
// "stem (2).ext", "stem (3).ext", ... that names nothing. Every name it
// returns fits the 255 bytes a Linux file name may have: the stem is
// shortened, never the number or the extension.
QString UniqueFileName(const QString &path);

// folderPrefix + stem + suffix, with the stem shortened (by whole characters)
// until the file name fits in 255 bytes of UTF-8. The prefix is the folder
// with its trailing separator, or empty.
QString FitFileName(const QString &folderPrefix, const QString &stem, const QString &suffix);

// "yyyy-mm-dd_hh-nn-ss" of the given local time.
QString DateTimeText(const QDateTime &time);

// The folder text with a trailing separator added when it has none.
QString WithTrailingSeparator(const QString &folder);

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
