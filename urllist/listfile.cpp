/*
 * Converts between list files and string lists, keeping the byte conversions apart from the file
 * access so that they work on memory alone. Reading prefers UTF-8 while writing uses the locale's
 * character set, so a list may change its encoding when saved.
 */
#include "urllist/listfile.h"

#include "app/apperror.h"
#include "app/partfile.h"
#include "app/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

QStringList ReadListFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TAppError(u"Cannot open file \"%1\". %2"_s.arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself; without this test a broken read would pass for a short
    // or empty list.
    if (file.error() != QFileDevice::NoError)
        throw TAppError(u"Cannot read file \"%1\". %2"_s.arg(fileName, file.errorString()));
    return DecodeListFile(bytes);
}

QStringList DecodeListFile(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error instead of holding it for another
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError() has its answer only after this
    // line.
    const QString text = utf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    return SplitLines(utf8.hasError() ? DecodeBomOrLocaleText(bytes) : text);
}

QByteArray EncodeListFile(const QStringList &entries) {
    QString text;
    // The entries "a" and "b" give "a\r\nb\r\n"; no entries give no text.
    for (const QString &entry : entries)
        text += entry + u"\r\n"_s;
    return EncodeLocaleText(text);
}

void WriteListFile(const QString &fileName, const QStringList &entries) {
    // Written whole under a part name first: a full disk never leaves half a list.
    TPartFile file;
    if (!file.create(QFileInfo(fileName).absolutePath()))
        throw TAppError(u"Cannot create file \"%1\". %2"_s.arg(fileName, file.error()));
    if (!file.write(EncodeListFile(entries)) || !file.commitReplacing(fileName, true))
        throw TAppError(u"Cannot write file \"%1\". %2"_s.arg(fileName, file.error()));
}
