#pragma once

#include <QString>

// The Windows language identifier (1031 for German, 1033 for U.S. English)
// that stands for a POSIX locale name such as "de_DE.UTF-8" or "pt_BR".
// A language alone gives its primary country; an unknown one, "C" and "POSIX"
// give 1033.
quint16 LanguageIdFromLocale(const QString &locale);

// The user's interface language: the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set and not empty decides.
quint16 UserDefaultUILanguage();
