/*
 * Parses a buffer of nested, length-prefixed nodes into a tree and looks values up in it. parse
 * hands the whole buffer to parseNode, which reads one node and calls itself for the children,
 * each bounded by its parent's end. A length that does not fit throws, so a half-built tree never
 * comes out. Offsets are aligned from the start of the buffer, not of the node. The two lookups
 * only read the finished tree.
 */
#include "app/versionblock.h"

#include "app/apperror.h"

#include <QStringList>
#include <QtEndian>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr qsizetype kHeaderSize = 6;
// Real blocks nest four deep; the limit keeps a crafted block from recursing
// until the stack runs out.
constexpr int kMaxDepth = 16;
constexpr quint32 kFixedSignature = 0xFEEF04BD;
constexpr qsizetype kFixedInfoSize = 52;

[[noreturn]] void malformed(const QString &why) {
    throw TAppError(u"The version information is malformed: "_s + why);
}

quint16 word(const QByteArray &data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

qsizetype align4(qsizetype offset) {
    // Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8.
    return (offset + 3) & ~qsizetype(3);
}

} // namespace

TVersionBlock TVersionBlock::parse(const QByteArray &data) {
    TVersionBlock block;
    block.FRoot = parseNode(data, 0, data.size(), 0);
    return block;
}

TVersionBlock::TNode TVersionBlock::parseNode(const QByteArray &data, qsizetype offset, qsizetype limit,
                                              int depth) {
    if (depth > kMaxDepth)
        malformed(u"nodes nest too deeply"_s);
    if (limit - offset < kHeaderSize)
        malformed(u"a node header is cut off at byte %1"_s.arg(offset));
    const qsizetype length = word(data, offset);
    const qsizetype valueLength = word(data, offset + 2);
    const quint16 type = word(data, offset + 4);
    // The lower bound also keeps the child loop moving: a child of length 0 would leave its offset
    // where it was.
    if (length < kHeaderSize || length > limit - offset)
        malformed(u"the node at byte %1 claims %2 bytes, %3 are there"_s.arg(offset).arg(length).arg(limit -
                                                                                                     offset));
    const qsizetype end = offset + length;

    TNode node;
    qsizetype at = offset + kHeaderSize;
    for (;; at += 2) {
        if (end - at < 2)
            malformed(u"the key of the node at byte %1 has no end"_s.arg(offset));
        const char16_t unit = word(data, at);
        if (unit == 0)
            break;
        node.key.append(QChar(unit));
    }
    // Steps over the key's zero unit, then aligns: at offset 0 a key of 15 units ends at 36, and
    // the value starts at 40.
    at = align4(at + 2);

    node.value.isText = type == 1;
    // Text counts its length in 16-bit units, other values in bytes: 5 means 10 bytes of text.
    const qsizetype valueBytes = node.value.isText ? valueLength * 2 : valueLength;
    if (valueBytes > 0) {
        if (at > end || valueBytes > end - at)
            malformed(u"the value of \"%1\" runs past its node"_s.arg(node.key));
        node.value.bytes = data.mid(at, valueBytes);
        at += valueBytes;
    }

    for (at = align4(at); at < end; at = align4(at)) {
        // Fewer bytes than an alignment step can only be padding after the last child.
        if (end - at < 4)
            break;
        TNode child = parseNode(data, at, end, depth + 1);
        // The node does not keep its length, so it is read again; parseNode has already checked it
        // against end.
        at += word(data, at);
        node.children.append(std::move(child));
    }
    return node;
}

std::optional<TVersionBlock::TValue> TVersionBlock::queryValue(const QString &path) const {
    const TNode *node = &FRoot;
    // Empty parts are dropped, so "\" leaves no part to follow and the answer is the root's value.
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const TNode *next = nullptr;
        for (const TNode &child : node->children) {
            if (child.key.compare(part, Qt::CaseInsensitive) == 0) {
                next = &child;
                break;
            }
        }
        if (!next)
            return std::nullopt;
        node = next;
    }
    return node->value;
}

std::optional<quint32> TVersionBlock::fixedFileVersionMS() const {
    const QByteArray &fixed = FRoot.value.bytes;
    // The size is tested first, so the reads at 0 and 8 stay inside the value.
    if (fixed.size() < kFixedInfoSize || qFromLittleEndian<quint32>(fixed.constData()) != kFixedSignature)
        return std::nullopt;
    return qFromLittleEndian<quint32>(fixed.constData() + 8);
}
