// The one-shot command-line parser over an arbitrary argument string, the
// parameters cut at NUL bytes as the kernel hands them over.
#include "tests/fuzz/fuzzcheck.h"
#include "ui/commandline.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    QStringList parameters;
    if (!bytes.isEmpty()) {
        for (const QByteArray &p : bytes.split('\0'))
            parameters.append(QString::fromUtf8(p));
    }
    const TCommandLine line = ParseCommandLine(parameters);
    FUZZ_CHECK(line.present == !parameters.isEmpty());
    FUZZ_CHECK(line.valid == (!line.input.isEmpty() && !line.output.isEmpty()));
    const QString joined = parameters.join(u' ');
    // Both values are pieces of the line; the first "-output" ends the input.
    FUZZ_CHECK(joined.endsWith(line.output));
    FUZZ_CHECK(joined.contains(line.input));
    FUZZ_CHECK(!line.input.contains(u"-output"_s));
    if (line.valid) {
        for (const QString &name : {u"-input"_s, u"-output"_s}) {
            const auto isSwitch = [&name](const QString &p) {
                return p == name || p.startsWith(name + u'=');
            };
            FUZZ_CHECK(std::count_if(parameters.cbegin(), parameters.cend(), isSwitch) <= 1);
        }
    }
    return 0;
}
