/*
 * Judges served files and writes page source; both functions that touch the disk answer with the
 * reason for failure, empty on success.
 */
#include "capture/pagesaving.h"

#include "app/partfile.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

TServedFile AnswerServedFile(const QString &mimeType, bool outputHasPages) {
    return mimeType == u"application/pdf"_s && outputHasPages ? TServedFile::Take : TServedFile::Refuse;
}

QString ReadServedPdf(const QString &path, QByteArray *bytes) {
    QFile served(path);
    *bytes = served.open(QIODevice::ReadOnly) ? served.readAll() : QByteArray();
    // An unreadable file arrives here as empty bytes and gets the same reason.
    if (!bytes->startsWith("%PDF-"))
        return u"the address said it serves a PDF, but what it sent is not one"_s;
    return {};
}

QString WritePageSource(const QString &html, const QString &target) {
    return ReplaceFileWith(target, "\xEF\xBB\xBF" + html.toUtf8());
}
