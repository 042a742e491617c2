// List-file decoding and splitting over any bytes: every encoding rule, odd
// byte counts, lone CR. Lines never hold a line break, and a list saved from
// the lines reads back as the same lines.
#include "tests/fuzz/fuzzcheck.h"
#include "urllist/listfile.h"

#include <clocale>
#include <cstdlib>

// Lists are saved in the locale's character set, so only a UTF-8 locale (the
// desktop's usual one) can hold every line; the program sets its locale from
// the environment the same way at start-up.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("LC_ALL", "C.UTF-8", 1);
    return std::setlocale(LC_ALL, "") ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList lines = DecodeListFile(FuzzBytes(data, size));
    bool validText = true;
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        validText = validText && line.isValidUtf16();
    }
    // A saved list starting with U+FEFF would have it read as a byte-order
    // mark; a lone surrogate has no encoding. Neither can round-trip.
    if (!validText || (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF))))
        return 0;
    FUZZ_CHECK(DecodeListFile(EncodeListFile(lines)) == lines);
    return 0;
}
