#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: print what broke and abort,
// so libFuzzer saves the input that did it.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition);         \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The input as bytes.
inline QByteArray FuzzBytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input cut at its first count - 1 NUL bytes into count fields (the
// last ones empty when there are fewer NULs), so one input feeds a parser
// that takes several texts.
inline QList<QByteArray> FuzzFields(const QByteArray &bytes, int count) {
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const qsizetype nul = from <= bytes.size() ? bytes.indexOf('\0', from) : -1;
        if (nul < 0) {
            fields.append(bytes.mid(from));
            from = bytes.size() + 1;
            continue;
        }
        fields.append(bytes.mid(from, nul - from));
        from = nul + 1;
    }
    fields.append(from <= bytes.size() ? bytes.mid(from) : QByteArray());
    return fields;
}
