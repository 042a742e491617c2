#pragma once

#include <QByteArray>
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

// The language file name that a code table's contents give for the
// identifier ("1031,German_lang.txt"), or empty.
QString LanguageFileNameFor(const QByteArray &codeTable, quint16 languageId);
// The lines of a language file's contents (UTF-8, a BOM skipped).
QStringList DecodeLanguageFile(QByteArray bytes);
// The translation of an English interface text, or the text itself.
QString TranslateText(const QString &Text);
