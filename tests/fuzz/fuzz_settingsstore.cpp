// The settings store over any bytes: what it reads it must write back in a
// form that reads the same, and a value it writes must read back unchanged.
#include "app/apperror.h"
#include "app/inistore.h"
#include "app/textcodec.h"
#include "tests/fuzz/fuzzcheck.h"

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    TMemIniFile ini(u"fuzz.ini"_s);
    try {
        ini.loadFromBytes(bytes);
    } catch (const TAppError &) {
        return 0; // not UTF-8: refused, which is the rule
    }
    const QByteArray written = ini.toBytes();
    FUZZ_CHECK(written.startsWith("\xEF\xBB\xBF"));
    TMemIniFile again(u"fuzz.ini"_s);
    again.loadFromBytes(written);
    FUZZ_CHECK(again.toBytes() == written);

    // Every name the text offers, as a section and as a key, reads the same
    // after the round trip; readInteger agrees with readString.
    const QStringList lines = SplitLines(QString::fromUtf8(bytes));
    const QString missing = u"\x01missing"_s;
    for (qsizetype i = 0; i < lines.size() && i < 8; ++i) {
        const QString line = lines[i].trimmed();
        const QString section = line.startsWith(u'[') ? line.mid(1, line.size() - 2).trimmed() : line;
        const QString key = line.left(line.indexOf(u'=')).trimmed();
        for (const QString &s : {section, key}) {
            for (const QString &k : {key, section}) {
                const QString value = ini.readString(s, k, missing);
                FUZZ_CHECK(again.readString(s, k, missing) == value);
                FUZZ_CHECK(ini.valueExists(s, k) ==
                           (ini.readString(s, k, u"a"_s) == ini.readString(s, k, u"b"_s)));
                bool ok = false;
                const int number = value.toInt(&ok, 10);
                FUZZ_CHECK(ini.readInteger(s, k, -7) == (ok ? number : -7));
            }
        }
    }

    // A written value without line breaks survives a save and a load.
    QString value = lines.isEmpty() ? QString() : lines.last();
    ini.writeString(u"Fuzz"_s, u"Key"_s, value);
    TMemIniFile reread(u"fuzz.ini"_s);
    reread.loadFromBytes(ini.toBytes());
    FUZZ_CHECK(reread.readString(u"Fuzz"_s, u"Key"_s, missing) == value);
    return 0;
}
