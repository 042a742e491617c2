#!/usr/bin/env python3
"""Writes the small ELF files the version-block tests read.

Written independently of the build's generator, so that a fault shared by the
generator and the reader cannot hide itself. Run it from this folder; the
files it writes are committed.
"""
import struct


def text(s):
    return s.encode("utf-16-le") + b"\0\0"


def pad4(b):
    return b + b"\0" * (-len(b) % 4)


def node(key, value=b"", value_length=0, kind=1, children=()):
    body = pad4(b"\0" * 6 + text(key)) + value
    for child in children:
        body = pad4(body) + child
    return struct.pack("<HHH", len(body), value_length, kind) + body[6:]


def string(name, value):
    v = text(value)
    return node(name, v, len(v) // 2, 1)


def fixed(ms, ls):
    return struct.pack("<13I", 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 1, 0, 0, 0)


def block(tables, translations, fixed_info=fixed(0x00020004, 0)):
    sfi = node("StringFileInfo", children=[node(k, children=[string(n, v) for n, v in s]) for k, s in tables])
    var = node("Translation", b"".join(struct.pack("<HH", l, c) for l, c in translations), 4 * len(translations), 0)
    children = [sfi] + ([node("VarFileInfo", children=[var])] if translations else [])
    return node("VS_VERSION_INFO", fixed_info, len(fixed_info), 0, children)


def elf(sections, bits=64):
    """A relocatable ELF file holding only the given (name, bytes) sections."""
    names = b"\0.shstrtab\0" + b"".join(n.encode() + b"\0" for n, _ in sections)
    ehsize, shentsize = (64, 64) if bits == 64 else (52, 40)
    data = b""
    offsets = []
    for _, payload in sections + [(".shstrtab", names)]:
        offsets.append(ehsize + len(data))
        data = pad4(data + payload)
    shoff = ehsize + len(data)
    count = len(sections) + 2
    ident = b"\x7fELF" + bytes([2 if bits == 64 else 1, 1, 1]) + b"\0" * 9
    if bits == 64:
        header = ident + struct.pack("<HHIQQQIHHHHHH", 1, 62, 1, 0, 0, shoff, 0, ehsize, 0, 0, shentsize, count, count - 1)
        pack = lambda name, typ, off, size: struct.pack("<IIQQQQIIQQ", name, typ, 0, 0, off, size, 0, 0, 1, 0)
    else:
        header = ident + struct.pack("<HHIIIIIHHHHHH", 1, 3, 1, 0, 0, shoff, 0, ehsize, 0, 0, shentsize, count, count - 1)
        pack = lambda name, typ, off, size: struct.pack("<IIIIIIIIII", name, typ, 0, 0, off, size, 0, 0, 1, 0)
    table = pack(0, 0, 0, 0)
    name_at = 11
    for (name, payload), off in zip(sections, offsets):
        table += pack(name_at, 1, off, len(payload))
        name_at += len(name) + 1
    table += pack(1, 3, offsets[-1], len(names))
    return header + data + table


FULL = [("CompanyName", "QUILLAN"), ("FileDescription", "Glintpage"), ("FileVersion", "2.4.0.0"),
        ("InternalName", "Glintpage"), ("LegalCopyright", "QUILLAN"), ("LegalTrademarks", "QUILLAN"),
        ("OriginalFileName", "glintpage"), ("ProductName", "Glintpage"), ("ProductVersion", "2.4.0.0"),
        ("Comments", "QUILLAN"), ("PrivateBuild", "private"), ("SpecialBuild", "special")]
US = [(0x0409, 0x04E4)]


def write(name, content):
    with open(name, "wb") as f:
        f.write(content)


write("full.elf", elf([(".text", b"\x90" * 16), (".versioninfo", block([("040904E4", FULL)], US))]))
write("full32.elf", elf([(".versioninfo", block([("040904E4", FULL)], US))], bits=32))
write("two_translations.elf", elf([(".versioninfo", block(
    [("040904E4", [("CompanyName", "Second"), ("ProductName", "Second product")]),
     ("040704B0", [("CompanyName", "First"), ("ProductName", "First product")])],
    [(0x0407, 0x04B0), (0x0409, 0x04E4)]))]))
write("missing_strings.elf", elf([(".versioninfo", block([("040904E4", FULL[:9])], US))]))
write("lowercase_key.elf", elf([(".versioninfo", block([("040904e4", FULL)], US))]))
write("version_10_0_3_7.elf", elf([(".versioninfo", block([("040904E4", FULL)], US, fixed(0x000A0000, 0x00030007)))]))
write("no_fixed_info.elf", elf([(".versioninfo", block([("040904E4", FULL)], US, b""))]))
write("no_translation.elf", elf([(".versioninfo", block([("040904E4", FULL)], []))]))
write("no_block.elf", elf([(".text", b"\x90" * 16)]))
write("not_elf.txt", b"This is not an executable.\n")
good = elf([(".versioninfo", block([("040904E4", FULL)], US))])
write("section_past_end.elf", good[:-64 - 40])
