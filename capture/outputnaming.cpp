#include "capture/outputnaming.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kMaxNameUnits = 200;
constexpr qsizetype kMaxFileNameBytes = 255;

// NUL joins the sixteen: a page title may hold one, and Linux cuts a file
// name there, so the file would be written under another name or not at all.
bool isReplaced(QChar c) {
    return c.unicode() <= 255 && (c.isNull() || u"\"*+,/:;<=>?[\\]^|"_s.contains(c));
}

// Cuts text to at most units UTF-16 units without splitting a surrogate pair.
QString cutUnits(const QString &text, qsizetype units) {
    if (text.size() <= units)
        return text;
    if (units > 0 && text[units - 1].isHighSurrogate())
        --units;
    return text.left(units);
}

} // namespace

QString SanitizeFileName(const QString &text) {
    QString name = text;
    for (QChar &c : name) {
        if (isReplaced(c))
            c = u' ';
    }
    // One left-to-right pass: three blanks become two, four become two.
    QString halved;
    halved.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        halved.append(name[i]);
        if (name[i] == u' ' && i + 1 < name.size() && name[i + 1] == u' ')
            ++i;
    }
    qsizetype begin = 0;
    qsizetype end = halved.size();
    // Leading dots go too: a name that starts with one is hidden on Linux.
    while (begin < end && (halved[begin].unicode() <= 32 || halved[begin] == u'.'))
        ++begin;
    while (end > begin && halved[end - 1].unicode() <= 32)
        --end;
    const QString result = cutUnits(halved.mid(begin, end - begin), kMaxNameUnits);
    return result.isEmpty() ? u"NoName"_s : result;
}

QString FitFileName(const QString &folderPrefix, const QString &stem, const QString &suffix) {
    QString fitted = stem;
    const qsizetype suffixBytes = suffix.toUtf8().size();
    while (!fitted.isEmpty() && fitted.toUtf8().size() + suffixBytes > kMaxFileNameBytes)
        fitted = cutUnits(fitted, fitted.size() - 1);
    return folderPrefix + fitted + suffix;
}

QString UniqueFileName(const QString &path) {
    const QFileInfo info(path);
    const QString folder = path.left(path.size() - info.fileName().size());
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    QString candidate = FitFileName(folder, stem, extension);
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = FitFileName(folder, stem, u" (%1)"_s.arg(n) + extension);
    return candidate;
}

QString DateTimeText(const QDateTime &time) {
    return time.toString(u"yyyy-MM-dd_HH-mm-ss"_s);
}

QString WithTrailingSeparator(const QString &folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString BaseName(const TNamingSettings &naming, const QString &pageTitle, const QDateTime &now) {
    if (!naming.custom)
        return SanitizeFileName(pageTitle);
    QString name = naming.customName;
    if (naming.includeDatetime)
        name += u' ' + DateTimeText(now);
    return SanitizeFileName(name);
}

QString OutputBaseNameFor(const TNamingSettings &naming, const QString &pageTitle, int currentIndex,
                          const QDateTime &now) {
    const QString base = BaseName(naming, pageTitle, now);
    return naming.custom ? base + QString::number(currentIndex + 1) : base;
}
