// File naming over arbitrary titles: the sanitiser, the 255-byte cut and the
// unique-name search in a real folder. A name never leaves its folder, is
// never empty, never ends inside a character, never holds a byte Linux
// refuses in a name, and never names a file that already exists.
#include "capture/outputnaming.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QTemporaryDir *folder = nullptr;

void checkName(const QString &path, const QRegularExpression &suffix) {
    const QFileInfo info(path);
    FUZZ_CHECK(info.absolutePath() == folder->path());
    const QString name = info.fileName();
    FUZZ_CHECK(path == folder->path() + u'/' + name);
    const QRegularExpressionMatch match = suffix.match(name);
    FUZZ_CHECK(match.hasMatch() && match.capturedStart() > 0);
    FUZZ_CHECK(name.isValidUtf16());
    FUZZ_CHECK(name.toUtf8().size() <= 255);
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)));
    FUZZ_CHECK(name != u"."_s && name != u".."_s && !name.startsWith(u'.'));
    FUZZ_CHECK(!QFileInfo::exists(path));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    folder = new QTemporaryDir();
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString title = QString::fromUtf8(FuzzBytes(data, size));
    const QString stem = SanitizeFileName(title);
    FUZZ_CHECK(!stem.isEmpty() && stem.size() <= 200 && stem.isValidUtf16());
    // Blanks and control characters go from both ends before the cut, which
    // may then leave a blank at the end by rule.
    for (const QChar c : stem)
        FUZZ_CHECK(!u"\"*+,/:;<=>?[\\]^|"_s.contains(c));
    FUZZ_CHECK(!stem.contains(QChar(0)) && stem.front() != u'.' && stem.front() > u' ');

    // Odd first bytes name the file after a custom name, as a run of the
    // third entry would.
    const bool custom = size > 0 && (data[0] & 1) != 0;
    const QString base = OutputBaseNameFor(TNamingSettings{custom, title, false}, title, 2, QDateTime());
    const QString prefix = WithTrailingSeparator(folder->path());

    // The first name, then, once it is taken, the next free one.
    const QString first = UniqueFileName(FitFileName(prefix, base, u".pdf"_s));
    checkName(first, QRegularExpression(u"\\.pdf$"_s));
    QFile taken(first);
    FUZZ_CHECK(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString second = UniqueFileName(FitFileName(prefix, base, u".pdf"_s));
    // Usually " (2)"; a title that itself ends in " (2)" once cut gets " (3)".
    checkName(second, QRegularExpression(u" \\([0-9]+\\)\\.pdf$"_s));
    FUZZ_CHECK(second != first);
    FUZZ_CHECK(taken.remove());
    return 0;
}
