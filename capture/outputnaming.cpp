#include "capture/outputnaming.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kMaxNameUnits = 200;

// NUL joins the sixteen: a page title may hold one, and Linux cuts a file
// name there, so the file would be written under another name or not at all.
bool isReplaced(QChar c) {
    return c.unicode() <= 255 && (c.isNull() || u"\"*+,/:;<=>?[\\]^|"_s.contains(c));
}

// The marks that turn the direction of the text around them: in a name they
// make "invoice\u202Egnp.exe" read as another name, whatever its real end is.
bool isDirectionMark(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString SanitizeFileName(const QString &text) {
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (!isDirectionMark(c))
            name.append(isReplaced(c) ? QChar(u' ') : c);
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
    const QString result = CutUtf16(halved.mid(begin, end - begin), kMaxNameUnits);
    return result.isEmpty() ? u"NoName"_s : result;
}

QString DateTimeText(const QDateTime &time) {
    return time.toString(u"yyyy-MM-dd_HH-mm-ss"_s);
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
