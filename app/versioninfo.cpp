/*
 * Reads an executable's version strings and version number from one of its ELF sections. readBlock
 * fetches and parses the section and puts the file's name before a parse error. VersionDataOf
 * takes the first translation, builds the name of a string table from it and copies the strings
 * found there. Failures leave ReadEXEVersionData as TAppError, while GetFileVersionMS turns them
 * into all ones.
 */
#include "app/versioninfo.h"

#include "app/apperror.h"
#include "app/elfsection.h"
#include "app/versionblock.h"

#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

TVersionBlock readBlock(const QString &fileName) {
    const QByteArray section = ReadElfSection(fileName, VersionSectionName);
    try {
        return TVersionBlock::parse(section);
    } catch (const TAppError &e) {
        throw TAppError(fileName + u": "_s + e.message());
    }
}

QString textOf(const TVersionBlock::TValue &value) {
    QString text(reinterpret_cast<const QChar *>(value.bytes.constData()), value.bytes.size() / 2);
    // The bytes are little-endian UTF-16; this changes something only on a big-endian machine.
    for (QChar &c : text)
        c = QChar(qFromLittleEndian(c.unicode()));
    // The value may hold its terminator and more behind it, so the text ends at the first zero.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

TEXEVersionData ReadEXEVersionData(const QString &FileName) {
    return VersionDataOf(readBlock(FileName), FileName);
}

TEXEVersionData VersionDataOf(const TVersionBlock &block, const QString &FileName) {
    const auto translation = block.queryValue(u"\\VarFileInfo\\Translation\\"_s);
    if (!translation || translation->bytes.size() < 4)
        throw TAppError(FileName + u": the version information has no translation table"_s);
    // The bytes 09 04 E4 04 give 0x0409 and 0x04E4, hence the key "040904e4"; its small letters do
    // no harm, as queryValue compares without case.
    const quint16 language = qFromLittleEndian<quint16>(translation->bytes.constData());
    const quint16 codePage = qFromLittleEndian<quint16>(translation->bytes.constData() + 2);
    const QString key =
        u"%1%2"_s.arg(uint(language), 4, 16, QChar(u'0')).arg(uint(codePage), 4, 16, QChar(u'0'));

    TEXEVersionData data;
    const std::pair<QString *, QString> fields[] = {
        {&data.CompanyName, u"\\CompanyName"_s},           {&data.FileDescription, u"\\FileDescription"_s},
        {&data.FileVersion, u"\\FileVersion"_s},           {&data.InternalName, u"\\InternalName"_s},
        {&data.LegalCopyright, u"\\LegalCopyright"_s},     {&data.LegalTrademarks, u"\\LegalTrademarks"_s},
        {&data.OriginalFileName, u"\\OriginalFileName"_s}, {&data.ProductName, u"\\ProductName"_s},
        {&data.ProductVersion, u"\\ProductVersion"_s},     {&data.Comments, u"\\Comments"_s},
        {&data.PrivateBuild, u"\\PrivateBuild"_s},         {&data.SpecialBuild, u"\\SpecialBuild"_s},
    };
    for (const auto &[field, name] : fields) {
        if (const auto value = block.queryValue(u"\\StringFileInfo\\"_s + key + name))
            *field = textOf(*value);
    }
    return data;
}

quint32 GetFileVersionMS(const QString &FileName) {
    try {
        // A block that parses but has no valid fixed information gives the same answer as a file
        // without a block.
        return readBlock(FileName).fixedFileVersionMS().value_or(0xFFFFFFFFu);
    } catch (const TAppError &) {
        return 0xFFFFFFFFu;
    }
}
