// The version-block reader over any bytes, both layers: the bytes as an ELF
// file whose section is then read as a block, and the bytes as a block. A
// malformed file or block is refused with TAppError; nothing read may come
// from outside the input.
#include "app/apperror.h"
#include "app/elfsection.h"
#include "app/versionblock.h"
#include "app/versioninfo.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QBuffer>

using namespace Qt::Literals::StringLiterals;

namespace {

void readBlock(const QByteArray &bytes) {
    TVersionBlock block;
    try {
        block = TVersionBlock::parse(bytes);
    } catch (const TAppError &) {
        return;
    }
    for (const QString &path : {u"\\"_s, u"\\VarFileInfo\\Translation\\"_s, u"\\StringFileInfo"_s,
                                u"\\\\\\"_s, u"\\StringFileInfo\\040904E4\\CompanyName"_s}) {
        if (const auto value = block.queryValue(path))
            FUZZ_CHECK(value->bytes.size() <= bytes.size());
    }
    block.fixedFileVersionMS();
    try {
        const TEXEVersionData data = VersionDataOf(block, u"fuzz"_s);
        // Strings are UTF-16 inside the block, so none can be longer than it.
        for (const QString *text : {&data.CompanyName, &data.FileVersion, &data.ProductName, &data.Comments})
            FUZZ_CHECK(text->size() * 2 <= bytes.size());
    } catch (const TAppError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    try {
        const QByteArray section = ReadElfSection(file, u"fuzz"_s, VersionSectionName);
        FUZZ_CHECK(section.size() <= bytes.size());
        FUZZ_CHECK(bytes.contains(section));
        readBlock(section);
    } catch (const TAppError &) {
    }
    readBlock(bytes);
    return 0;
}
