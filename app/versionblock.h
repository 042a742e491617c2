#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A parsed version block in the Windows VS_VERSIONINFO layout: a tree of
// nodes, each with a key, an optional value and children. Every length in the
// block is checked against its parent, so a truncated or lying block is
// refused by parse() and never read out of bounds.
class TVersionBlock {
public:
    struct TValue {
        QByteArray bytes;
        bool isText = false;
    };

    // Throws TAppError when the block is malformed.
    static TVersionBlock parse(const QByteArray &data);

    // Looks a value up by a backslash-separated path such as
    // "\StringFileInfo\040904E4\CompanyName"; keys match without case.
    // The path "\" names the root's own value (the fixed file information).
    std::optional<TValue> queryValue(const QString &path) const;

    // The most significant 32 bits of the fixed file version, when the block
    // carries valid fixed file information.
    std::optional<quint32> fixedFileVersionMS() const;

private:
    struct TNode {
        QString key;
        TValue value;
        QList<TNode> children;
    };

    static TNode parseNode(const QByteArray &data, qsizetype offset, qsizetype limit, int depth);

    TNode FRoot;
};
