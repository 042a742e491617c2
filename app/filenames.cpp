/*
 * Builds file names that fit the file system and are still free. UniqueFileName splits a path into
 * folder, stem and extension and asks FitFileName for candidates until one is unused; FitFileName
 * shortens the stem through CutUtf16.
 */
#include "app/filenames.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kMaxFileNameBytes = 255;

} // namespace

QString CutUtf16(const QString &text, qsizetype units) {
    if (text.size() <= units)
        return text;
    if (units > 0 && text[units - 1].isHighSurrogate())
        --units;
    return text.left(units);
}

QString FitFileName(const QString &folderPrefix, const QString &stem, const QString &suffix) {
    QString fitted = stem;
    const qsizetype suffixBytes = suffix.toUtf8().size();
    // The limit counts UTF-8 bytes, the cut UTF-16 units, so the size is measured again after each
    // step. A final emoji goes in one step: its two units are never split.
    while (!fitted.isEmpty() && fitted.toUtf8().size() + suffixBytes > kMaxFileNameBytes)
        fitted = CutUtf16(fitted, fitted.size() - 1);
    return folderPrefix + fitted + suffix;
}

QString UniqueFileName(const QString &path) {
    const QFileInfo info(path);
    const QString folder = path.left(path.size() - info.fileName().size());
    const QString fileName = info.fileName();
    // Only the last dot counts: "a.tar.gz" becomes "a.tar (2).gz".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    QString candidate = FitFileName(folder, stem, extension);
    // exists() follows links and reports false for a dangling one, so links are tested separately.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = FitFileName(folder, stem, u" (%1)"_s.arg(n) + extension);
    return candidate;
}

QString WithTrailingSeparator(const QString &folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}
