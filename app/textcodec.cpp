/*
 * Turns bytes of uncertain encoding into text, cuts text into lines and encodes text for the
 * locale. Decoding goes from the surest evidence to the weakest: a byte-order mark, then the
 * locale's character set, read strictly, and last Latin-1, which has a character for whatever byte
 * is left. Both directions ask nl_langinfo for the character set, so the result follows the locale
 * that is set at the time of the call.
 */
#include "app/textcodec.h"

#include <QStringDecoder>

#include <optional>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace {

// Converts with iconv; nullopt when the character set is unknown or the bytes
// do not belong to it.
std::optional<QString> iconvDecode(const QByteArray &bytes, const char *charset) {
    iconv_t cd = iconv_open("UTF-16LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Two UTF-16 units of room for each input byte, plus 4 bytes: 3 bytes of input get 16.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *to = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    // Stands for an illegal byte, a sequence cut off at the end or a full buffer alike; the part
    // already converted is dropped.
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    const auto written = static_cast<qsizetype>(to - out.data());
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out.constData()), written / 2);
}

std::optional<QString> strictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QStringList SplitLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break: in "a\r\nb" the LF is stepped over and start becomes 3, at
        // "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // After a final break start equals n, so "a\n" gives one line and empty text gives none.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString DecodeBomOrLocaleText(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8)(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    const char *codeset = nl_langinfo(CODESET);
    if (qstricmp(codeset, "UTF-8") == 0) {
        // Strict UTF-8 has to come first: Windows-1252 would also take the bytes C3 A9, as two
        // characters instead of one "é".
        if (auto text = strictUtf8(bytes))
            return *text;
        if (auto text = iconvDecode(bytes, "WINDOWS-1252"))
            return *text;
        return QString::fromLatin1(bytes);
    }
    if (auto text = iconvDecode(bytes, codeset))
        return *text;
    return QString::fromLatin1(bytes);
}

QByteArray EncodeLocaleText(const QString &text) {
    const char *codeset = nl_langinfo(CODESET);
    if (qstricmp(codeset, "UTF-8") == 0)
        return text.toUtf8();
    iconv_t cd = iconv_open(codeset, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text.toUtf8();
    QByteArray out;
    const QByteArray question("?");
    // One character at a time, so that one the set cannot hold is replaced
    // on its own instead of ending the conversion.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair goes to iconv whole, as 4 bytes; half of one is not a character.
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        char16_t buffer[2] = {text[i].unicode(), units == 2 ? text[i + 1].unicode() : char16_t(0)};
        char *in = reinterpret_cast<char *>(buffer);
        size_t inLeft = static_cast<size_t>(units) * 2;
        char encoded[16];
        char *to = encoded;
        size_t outLeft = sizeof encoded;
        if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) {
            // The call with null pointers puts the converter back into its initial state, so the
            // failure does not touch the next character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += question;
        } else {
            out.append(encoded, to - encoded);
        }
        i += units - 1;
    }
    iconv_close(cd);
    return out;
}
