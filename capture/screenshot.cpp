/*
 * Turns a DevTools answer into one text, image data or error, and stores such image data as a PNG
 * file. The caller has to keep success and failure apart, as the text alone does not.
 */
#include "capture/screenshot.h"

#include "app/partfile.h"
#include "capture/outputnaming.h"

using namespace Qt::Literals::StringLiterals;

QString DevToolsMsgValue(bool success, const QVariantMap &result) {
    if (success) {
        const QVariant data = result.value(u"data"_s);
        return data.typeId() == QMetaType::QString ? data.toString() : QString();
    }
    const QVariant codeValue = result.value(u"code"_s);
    // A code of another type, or none, is shown as 0.
    const int code = codeValue.typeId() == QMetaType::Int || codeValue.typeId() == QMetaType::LongLong
                         ? codeValue.toInt()
                         : 0;
    const QVariant message = result.value(u"message"_s);
    if (message.typeId() != QMetaType::QString || message.toString().isEmpty())
        return {};
    QString quoted = message.toString();
    // Code -32000 with the message can't gives DevTools Error (-32000) : 'can''t'.
    quoted.replace(u"'"_s, u"''"_s);
    return u"DevTools Error (%1) : '%2'"_s.arg(code).arg(quoted);
}

QString SaveScreenshot(const QString &base64, const QString &folder, const QString &baseName) {
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Decoding stops at the first invalid character, so damaged data is refused rather than partly
    // saved.
    if (!decoded || decoded.decoded.isEmpty())
        return u"Failed: There was an error decoding the data"_s;
    const QString wanted = FitFileName(WithTrailingSeparator(folder), baseName, u".png"_s);
    TPartFile file;
    QString placed;
    // The unique name is worked out at the commit, after the data is written.
    if (!file.create(folder) || !file.write(decoded.decoded) ||
        !file.commitNew([&wanted] { return UniqueFileName(wanted); }, &placed))
        return u"Failed: There was an error saving the file"_s;
    return {};
}
