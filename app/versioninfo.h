#pragma once

#include <QString>

class TVersionBlock;

// The strings of an executable's version block, each empty when the block
// has no such entry.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// The ELF section that carries the version block.
inline constexpr char VersionSectionName[] = ".versioninfo";

// Reads the strings of the first translation of the file's version block.
// Throws TAppError when the file has no block, the block is malformed, or it
// has no translation table; a missing string only leaves its field empty.
TEXEVersionData ReadEXEVersionData(const QString &FileName);

// The same strings from a parsed block; FileName only names the file in errors.
TEXEVersionData VersionDataOf(const TVersionBlock &block, const QString &FileName);

// The most significant 32 bits of the file's fixed file version, or all ones
// when the file has no readable version information.
quint32 GetFileVersionMS(const QString &FileName);
