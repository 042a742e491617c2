/*
 * Picks a translation file by language identifier and looks interface texts up in it.
 * LoadInterfaceLanguage fills the global variables and TranslateText reads them, so loading has to
 * come first; until then texts come back unchanged. A non-empty LanguageFilePath is the sign that
 * a language is in force. Nothing locks these variables.
 */
#include "dialogs/interfacelanguage.h"

#include "app/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

QString LanguagesFolder;
QStringList LanguageFiles;
QString LanguageFilePath;
QStringList LanguageLines;

namespace {

// The file name that the code table gives for the identifier, or empty.
QString wantedFileName(const QString &codeTablePath, quint16 languageId) {
    QFile table(codeTablePath);
    // A table that cannot be read counts as empty.
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return LanguageFileNameFor(table.readAll(), languageId);
}

} // namespace

QString LanguageFileNameFor(const QByteArray &codeTable, quint16 languageId) {
    // The comparison is between decimal texts, so an entry written "01031" does not match 1031.
    const QString id = QString::number(languageId);
    for (const QString &line : SplitLines(DecodeBomOrLocaleText(codeTable))) {
        // Only the first comma separates; a line without one, such as a blank line, is skipped.
        // The first line with the identifier wins.
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        if (line.left(comma).trimmed() == id)
            return line.mid(comma + 1).trimmed();
    }
    return {};
}

QStringList DecodeLanguageFile(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return SplitLines(QStringDecoder(QStringDecoder::Utf8)(bytes));
}

void LoadInterfaceLanguage(const QString &exeFolder, quint16 languageId) {
    LanguagesFolder = QDir(exeFolder).filePath(u"Languages"_s);
    // Cleared before anything can fail, so every early return below leaves no language in force,
    // even after an earlier successful load.
    LanguageFiles.clear();
    LanguageFilePath.clear();
    LanguageLines.clear();

    const QDir folder(LanguagesFolder);
    if (!folder.exists())
        return;
    LanguageFiles =
        folder.entryList({u"*lang.txt"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    if (!QFileInfo::exists(folder.filePath(u"LanguageCodes.csv"_s)))
        return;

    // An empty result needs no check of its own: every listed name ends in "lang.txt", so none
    // equals it. Both sides are lowered because the table's spelling may differ in case from the
    // file's.
    const QString wanted = wantedFileName(folder.filePath(u"LanguageCodes.csv"_s), languageId).toLower();
    for (const QString &name : std::as_const(LanguageFiles)) {
        if (name.toLower() != wanted)
            continue;
        QFile file(folder.filePath(name));
        // A file that exists but cannot be read leaves no language in force.
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return;
        LanguageLines = DecodeLanguageFile(bytes);
        // Set only after the content was read without error, since TranslateText takes the path as
        // its signal.
        LanguageFilePath = folder.filePath(name);
        return;
    }
}

QString TranslateText(const QString &Text) {
    if (LanguageFilePath.isEmpty())
        return Text;
    // The closing brace belongs to the prefix, so "Open" finds "{Open}..." but not "{Open
    // file}...".
    const QString prefix = u'{' + Text + u'}';
    for (const QString &line : std::as_const(LanguageLines)) {
        if (!line.startsWith(prefix, Qt::CaseSensitive))
            continue;
        const QString translation = line.mid(line.indexOf(u'}') + 1);
        // An entry with nothing after the brace counts as untranslated and shows the English text.
        return translation.isEmpty() ? Text : translation;
    }
    return Text;
}
