/*
 * Finds one section of an ELF file by name and returns its bytes. The overload taking a path opens
 * the file and hands it to the device overload, which checks the identification bytes and picks
 * the 32-bit or 64-bit form of readSection. That function reads the header, the section table and
 * the name table in turn, since each gives the place of the next, then compares names until one
 * matches. File ranges named by the headers go through readAt, and failures leave through fail as
 * a TAppError that starts with the file name.
 */
#include "app/elfsection.h"

#include "app/apperror.h"

#include <QFile>
#include <QIODevice>

#include <climits>
#include <cstring>
#include <elf.h>

namespace {

using namespace Qt::Literals::StringLiterals;

struct TSectionHeader {
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

[[noreturn]] void fail(const QString &fileName, const QString &why) {
    throw TAppError(fileName + u": "_s + why);
}

// Reads exactly size bytes at offset, or fails: a header that points past the
// end of the file is a malformed file, not a reason to read out of bounds.
QByteArray readAt(QIODevice &file, const QString &fileName, quint64 offset, quint64 size,
                  const QString &what) {
    const auto fileSize = static_cast<quint64>(file.size());
    // Subtracting only after offset is known to fit avoids the wrap-around that offset + size
    // could have. In a file of 100 bytes, offset 90 allows a size of at most 10.
    if (offset > fileSize || size > fileSize - offset || size > quint64(INT_MAX))
        fail(fileName, what + u" lies outside the file"_s);
    if (!file.seek(static_cast<qint64>(offset)))
        fail(fileName, file.errorString());
    QByteArray data = file.read(static_cast<qint64>(size));
    if (data.size() != static_cast<qsizetype>(size))
        fail(fileName, what + u" cannot be read: "_s + file.errorString());
    return data;
}

// Copies the bytes out because their position need not be aligned for T. The caller must make sure
// that sizeof(T) bytes exist from at onwards.
template <typename T> T load(const QByteArray &data, qsizetype at) {
    T value;
    std::memcpy(&value, data.constData() + at, sizeof value);
    return value;
}

template <typename Ehdr, typename Shdr>
QByteArray readSection(QIODevice &file, const QString &fileName, const QByteArray &sectionName) {
    const auto ehdr = load<Ehdr>(readAt(file, fileName, 0, sizeof(Ehdr), u"the ELF header"_s), 0);
    // The table is stepped through in units of sizeof(Shdr), so any other entry size would
    // misplace every header after the first.
    if (ehdr.e_shnum == 0 || ehdr.e_shentsize != sizeof(Shdr))
        fail(fileName, u"the file has no section table"_s);
    const QByteArray table =
        readAt(file, fileName, ehdr.e_shoff, quint64(ehdr.e_shnum) * sizeof(Shdr), u"the section table"_s);
    auto header = [&](quint32 index) {
        const auto s = load<Shdr>(table, qsizetype(index) * qsizetype(sizeof(Shdr)));
        // The 32-bit fields widen here, so the code below serves both classes.
        return TSectionHeader{s.sh_name, s.sh_type, s.sh_offset, s.sh_size};
    };
    if (ehdr.e_shstrndx >= ehdr.e_shnum)
        fail(fileName, u"the section name table is missing"_s);
    const TSectionHeader names = header(ehdr.e_shstrndx);
    const QByteArray strings = readAt(file, fileName, names.offset, names.size, u"the section name table"_s);
    for (quint32 i = 0; i < ehdr.e_shnum; ++i) {
        const TSectionHeader s = header(i);
        if (s.name >= quint64(strings.size()))
            continue;
        const char *name = strings.constData() + s.name;
        const auto maxLen = static_cast<size_t>(strings.size() - s.name);
        // A result equal to maxLen means that no terminator comes before the end of the table, and
        // the comparison would then read past it.
        if (strnlen(name, maxLen) == maxLen || sectionName != name)
            continue;
        // Such a section takes up no room in the file, so its offset and size do not describe
        // bytes that could be read.
        if (s.type == SHT_NOBITS)
            fail(fileName, u"the section %1 holds no data"_s.arg(QString::fromLatin1(sectionName)));
        return readAt(file, fileName, s.offset, s.size, u"the section "_s + QString::fromLatin1(sectionName));
    }
    fail(fileName,
         u"no version information (the file has no %1 section)"_s.arg(QString::fromLatin1(sectionName)));
}

} // namespace

QByteArray ReadElfSection(const QString &fileName, const QByteArray &sectionName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(fileName, file.errorString());
    return ReadElfSection(file, fileName, sectionName);
}

QByteArray ReadElfSection(QIODevice &file, const QString &fileName, const QByteArray &sectionName) {
    // Read from the current position, so the device must stand at its start; later reads seek to
    // absolute offsets.
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() != EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        fail(fileName, u"no version information (not an ELF executable)"_s);
    if (ident[EI_DATA] != ELFDATA2LSB)
        fail(fileName, u"no version information (only little-endian ELF files are read)"_s);
    if (ident[EI_CLASS] == ELFCLASS64)
        return readSection<Elf64_Ehdr, Elf64_Shdr>(file, fileName, sectionName);
    if (ident[EI_CLASS] == ELFCLASS32)
        return readSection<Elf32_Ehdr, Elf32_Shdr>(file, fileName, sectionName);
    fail(fileName, u"no version information (unknown ELF class)"_s);
}
