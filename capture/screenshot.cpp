/*
 * Formats a picture's outcome as text; on success any error text is ignored.
 */
#include "capture/screenshot.h"

using namespace Qt::Literals::StringLiterals;

QString DevToolsMsgValue(bool success, const QByteArray &png, const QString &error) {
    if (success)
        return QString::fromLatin1(png.toBase64());
    if (error.isEmpty())
        return {};
    QString quoted = error;
    // The error can't load comes out as 'can''t load'.
    quoted.replace(u"'"_s, u"''"_s);
    return u"DevTools Error (-32000) : '%1'"_s.arg(quoted);
}
