// URL extraction and the prefix pass over one pasted text: every prefixed
// line is a web address line, and every address found is a piece of its line.
#include "app/textcodec.h"
#include "tests/fuzz/fuzzcheck.h"
#include "urllist/urlextraction.h"

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    const QStringList lines = PrefixedLines(text);
    FUZZ_CHECK(lines.size() == SplitLines(text).size());
    for (const QString &line : lines)
        FUZZ_CHECK(line.startsWith(u"http"_s, Qt::CaseInsensitive));
    FUZZ_CHECK(UrlsToAdd(lines, false) == lines);

    // Every address found is a piece of one of the lines, in line order.
    qsizetype line = 0;
    for (const QString &url : UrlsToAdd(lines, true)) {
        FUZZ_CHECK(url.startsWith(u"http"_s, Qt::CaseInsensitive));
        while (line < lines.size() && !lines[line].contains(url))
            ++line;
        FUZZ_CHECK(line < lines.size());
    }
    return 0;
}
