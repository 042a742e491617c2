// Build-time generator: writes a C++ source holding the program's version
// block in the Windows VS_VERSIONINFO layout, placed in its own ELF section so
// that the reader can find it in the finished executable.
//
// Usage: mkversionblock OUT.cpp SECTION FILEVERSION PRODUCTVERSION LANG CODEPAGE [Name=Value]...
// Versions are dotted quads ("2.4.0.0"); LANG and CODEPAGE are hexadecimal.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, whatever the byte order of the building machine: 0x04BD is stored as BD 04.
void putWord(Bytes &out, uint16_t w) {
    out.push_back(static_cast<unsigned char>(w & 0xff));
    out.push_back(static_cast<unsigned char>(w >> 8));
}

// The low word goes first, so 0xFEEF04BD is stored as BD 04 EF FE.
void putDword(Bytes &out, uint32_t d) {
    putWord(out, static_cast<uint16_t>(d & 0xffff));
    putWord(out, static_cast<uint16_t>(d >> 16));
}

// Counts from the start of this buffer, so the alignment carries over to the finished block only
// if the buffer itself is placed at a multiple of four; node() sees to that for its children.
void padTo4(Bytes &out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// UTF-8 to UTF-16LE with a terminating zero; returns the number of 16-bit units written.
size_t putText(Bytes &out, const std::string &text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xf0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xe0) {
            cp = c & 0x0f;
            extra = 2;
        } else if (c >= 0xc0) {
            cp = c & 0x1f;
            extra = 1;
        }
        // The bound on i + k keeps a sequence cut off by the end of the text from being read past
        // it.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        i += 1 + extra;
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed. U+1F600 leaves 0xF600 here, whose upper
            // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            putWord(out, static_cast<uint16_t>(0xd800 + (cp >> 10)));
            putWord(out, static_cast<uint16_t>(0xdc00 + (cp & 0x3ff)));
            units += 2;
        } else {
            putWord(out, static_cast<uint16_t>(cp));
            ++units;
        }
    }
    // The terminator is part of the count: "OK" returns 3 and adds six bytes.
    putWord(out, 0);
    return units + 1;
}

// One node: wLength, wValueLength, wType, key, padding, value, padding, children.
Bytes node(const std::string &key, const Bytes &value, uint16_t valueLength, uint16_t type,
           const std::vector<Bytes> &children) {
    // Six bytes are reserved for the three header words, which are filled in once the size is
    // known. Having them in the buffer makes the padding right: "Translation" takes 24 bytes with
    // its zero, 30 with the header, and is padded to 32.
    Bytes out(6, 0);
    putText(out, key);
    padTo4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes &child : children) {
        // Padding comes before a child and not after the last one, so the node's length leaves out
        // trailing padding. A child was padded as if it began at 0, which stays true because it
        // lands on a multiple of four.
        padTo4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The length covers header, key, value and children, and has 16 bits, so a whole node must
    // stay below 65536 bytes.
    out[0] = static_cast<unsigned char>(out.size() & 0xff);
    out[1] = static_cast<unsigned char>(out.size() >> 8);
    // The unit is the caller's: 16-bit units for text (type 1), bytes for binary data (type 0).
    out[2] = static_cast<unsigned char>(valueLength & 0xff);
    out[3] = static_cast<unsigned char>(valueLength >> 8);
    out[4] = static_cast<unsigned char>(type);
    out[5] = 0;
    return out;
}

bool parseQuad(const std::string &text, uint32_t &ms, uint32_t &ls) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 0xffff || b > 0xffff ||
        c > 0xffff || d > 0xffff)
        return false;
    ms = (a << 16) | b;
    ls = (c << 16) | d;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: %s OUT.cpp SECTION FILEVERSION PRODUCTVERSION LANG CODEPAGE [Name=Value]...\n",
                     argv[0]);
        return 2;
    }
    const std::string outPath = argv[1];
    const std::string section = argv[2];
    uint32_t fileMs = 0, fileLs = 0, productMs = 0, productLs = 0;
    if (!parseQuad(argv[3], fileMs, fileLs) || !parseQuad(argv[4], productMs, productLs)) {
        std::fprintf(stderr, "mkversionblock: versions must be four numbers of at most 65535\n");
        return 2;
    }
    const auto lang = static_cast<uint16_t>(std::strtoul(argv[5], nullptr, 16));
    const auto codePage = static_cast<uint16_t>(std::strtoul(argv[6], nullptr, 16));

    Bytes fixed;
    // Thirteen dwords, 52 bytes, in the field order of VS_FIXEDFILEINFO; the order must not
    // change, as readers find the fields by position.
    for (uint32_t d : {0xFEEF04BDu, 0x00010000u, fileMs, fileLs, productMs, productLs, 0x3Fu, 0u,
                       0x00040004u /* VOS_NT_WINDOWS32 */, 1u /* VFT_APP */, 0u, 0u, 0u})
        putDword(fixed, d);

    std::vector<Bytes> strings;
    for (int i = 7; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first '=', so "A=b=c" is the name A with the value "b=c". An empty value
        // is accepted, an empty name is not.
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "mkversionblock: expected Name=Value, got '%s'\n", arg.c_str());
            return 2;
        }
        Bytes value;
        const size_t units = putText(value, arg.substr(eq + 1));
        strings.push_back(node(arg.substr(0, eq), value, static_cast<uint16_t>(units), 1, {}));
    }
    // Eight hexadecimal digits and the terminating zero: language 0409 with code page 04B0 gives
    // "040904B0". Both are 16-bit values, so neither can need more than four digits.
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", lang, codePage);
    const Bytes table = node(key, {}, 0, 1, strings);
    const Bytes stringFileInfo = node("StringFileInfo", {}, 0, 1, {table});

    Bytes translation;
    // The language is the low word and so comes first in the bytes: 0409 and 04B0 are stored as 09
    // 04 B0 04. It names the same pair as the string table's key.
    putDword(translation, static_cast<uint32_t>(lang) | (static_cast<uint32_t>(codePage) << 16));
    const Bytes var = node("Translation", translation, 4, 0, {});
    const Bytes varFileInfo = node("VarFileInfo", {}, 0, 1, {var});

    const Bytes root =
        node("VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), 0, {stringFileInfo, varFileInfo});

    std::ofstream out(outPath, std::ios::trunc);
    // "used" keeps the compiler from dropping an array that no code refers to, and the alignment
    // of 4 makes the padding inside the block hold in memory as well.
    out << "// Generated at build time from the version values in CMakeLists.txt.\n"
           "extern \"C\" {\n"
           "__attribute__((section(\""
        << section << "\"), used, aligned(4))) const unsigned char glintpageVersionBlock[] = {";
    for (size_t i = 0; i < root.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(root[i]) << ',';
    out << "\n};\n}\n";
    // Closed before the test, so that a failure to flush the last bytes is noticed too; the one
    // test also covers a file that could not be opened.
    out.close();
    if (!out) {
        std::fprintf(stderr, "mkversionblock: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
