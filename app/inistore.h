#pragma once

#include <QList>
#include <QString>

// An INI file held wholly in memory. Section and key names match without
// regard to case; values are kept exactly as written, blanks included. Every
// write changes the memory copy only; updateFile() rewrites the whole file
// as UTF-8 with a byte-order mark, through a temporary file and a rename so
// that a crash or a full disk never leaves half a file behind.
class TMemIniFile {
public:
    // An empty store over the file; nothing is read until load().
    explicit TMemIniFile(const QString &fileName);

    // Replaces the memory copy with the file's contents when the file exists.
    // Throws TAppError when it exists but cannot be read or is not valid UTF-8.
    void load();
    // Replaces the memory copy with bytes read as the file's contents would be.
    // Throws TAppError when they are not valid UTF-8.
    void loadFromBytes(QByteArray bytes);
    // The file's contents as updateFile() writes them.
    QByteArray toBytes() const;

    const QString &fileName() const { return FFileName; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Optional sign and decimal digits that fit an int; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool valueExists(const QString &section, const QString &key) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

    // Throws TAppError with the system's reason when the file cannot be written;
    // the memory copy keeps every value for the next attempt.
    void updateFile() const;

private:
    // A line of a section: a key with its value, or any other line kept as it
    // was read (isPair false) so that rewriting the file does not drop it.
    struct TLine {
        QString key;
        QString value;
        bool isPair = false;
    };
    struct TSection {
        QString name;
        QList<TLine> lines;
    };

    // Indices into FSections and into a section's lines, -1 when absent.
    qsizetype sectionIndex(const QString &name) const;
    qsizetype pairIndex(qsizetype section, const QString &key) const;
    const TLine *findPair(const QString &section, const QString &key) const;

    QString FFileName;
    QList<TSection> FSections;
};
