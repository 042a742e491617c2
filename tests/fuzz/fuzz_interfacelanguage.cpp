// The interface-language code table and a language file over any bytes, and
// TranslateText over the result. The input holds three fields cut at NUL
// bytes: the code table, the language file, and a text to translate.
#include "dialogs/interfacelanguage.h"
#include "tests/fuzz/fuzzcheck.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> fields = FuzzFields(FuzzBytes(data, size), 3);
    for (const quint16 id : {quint16(1031), quint16(1033), quint16(0)}) {
        const QString name = LanguageFileNameFor(fields[0], id);
        FUZZ_CHECK(name == name.trimmed());
    }

    LanguageLines = DecodeLanguageFile(fields[1]);
    LanguageFilePath = u"fuzz_lang.txt"_s;
    QStringList texts{QString::fromUtf8(fields[2]), QString()};
    for (const QString &line : std::as_const(LanguageLines).mid(0, 8)) {
        // The text a line translates, when it has the "{text}translation" form.
        const qsizetype close = line.indexOf(u'}');
        if (line.startsWith(u'{') && close > 0)
            texts.append(line.mid(1, close - 1));
    }
    for (const QString &text : std::as_const(texts)) {
        const QString translation = TranslateText(text);
        FUZZ_CHECK(!translation.isEmpty() || text.isEmpty());
        const bool listed = std::any_of(LanguageLines.cbegin(), LanguageLines.cend(), [&](const QString &l) {
            return l.startsWith(u'{' + text + u'}') && l.size() > text.size() + 2;
        });
        // A text holding "}" is cut at the line's first "}" by rule, so only
        // its being unlisted is checked.
        FUZZ_CHECK(listed || translation == text || text.contains(u'}'));
    }
    LanguageFilePath.clear();
    FUZZ_CHECK(TranslateText(texts.first()) == texts.first());
    return 0;
}
