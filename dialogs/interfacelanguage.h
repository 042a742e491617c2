#pragma once

#include <QString>
#include <QStringList>

// The language chosen once at start-up; never changed during the run.
extern QString LanguagesFolder;
extern QStringList LanguageFiles;
extern QString LanguageFilePath;
extern QStringList LanguageLines;

// Chooses the language file for the given Windows language identifier from
// "LanguageCodes.csv" in the folder "Languages" beside the executable. When
// anything is missing, or the file cannot be read, no language is in force.
void LoadInterfaceLanguage(const QString &exeFolder, quint16 languageId);

// The translation of an English interface text, or the text itself.
QString TranslateText(const QString &Text);
