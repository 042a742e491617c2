/*
 * Turns free text into list entries in two steps: lines are prefixed first, and the result is then
 * kept whole or searched for addresses.
 */
#include "urllist/urlextraction.h"

#include "app/textcodec.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

void URLfromString(const QString &satir, QStringList &foundUrls) {
    static const QRegularExpression pattern(
        uR"(https?:\/\/(www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%_\+.~#?&//=]*))"_s,
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = pattern.globalMatch(satir); it.hasNext();) {
        QString url = it.next().captured(0);
        if (url.endsWith(u'.'))
            url.chop(1);
        if (url.endsWith(u')'))
            url.chop(1);
        foundUrls.append(url);
    }
}

QStringList PrefixedLines(const QString &text) {
    // A memo's lines split at CR LF, lone CR and lone LF alike.
    QStringList lines = SplitLines(text);
    for (QString &line : lines) {
        if (!line.startsWith(u"http"_s, Qt::CaseInsensitive))
            line.prepend(u"https://"_s);
    }
    return lines;
}

QStringList UrlsToAdd(const QStringList &prefixedLines, bool autoDetect) {
    if (!autoDetect)
        return prefixedLines;
    QStringList found;
    for (const QString &line : prefixedLines)
        URLfromString(line, found);
    return found;
}
