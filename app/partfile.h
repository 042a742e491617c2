#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A file written under a hidden temporary name in its target's folder and put
// in place only once every byte is on disk, so that nothing incomplete ever
// stands under a name that looks like a finished file. The part file is held
// with an advisory lock while it lives: a part file that nobody holds was left
// by a copy of the program that died, and is cleared away.
class TPartFile {
public:
    TPartFile() = default;
    // An uncommitted part file is removed.
    ~TPartFile();
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    // Creates an empty part file in the folder. False, with error(), when
    // nothing can be created there.
    bool create(const QString &folder);
    // Appends the bytes; false, with the system's reason in error(), unless
    // every byte was written.
    bool write(const QByteArray &bytes);
    // Puts the part file at target, replacing any file there unless its owner
    // made it read-only; a replaced file keeps its permissions. Durable:
    // flushed to the disk first.
    bool commitReplacing(const QString &target, bool durable);
    // Puts the part file under the first name nextFree() offers that nothing
    // holds yet, never replacing a file that appears in the meantime; the
    // name used goes to *placed.
    bool commitNew(const std::function<QString()> &nextFree, QString *placed);
    // Removes the part file.
    void discard();

    const QString &path() const { return FPath; }
    const QString &error() const { return FError; }

    // Removes the part files in the folder that no running copy holds; each
    // folder is looked at once per process.
    static void clearLeftovers(const QString &folder);

private:
    bool fail();
    bool finish(bool durable, const QString &replaced);
    bool renameTo(const QString &target);

    int FFd = -1;
    QString FPath;
    QString FError;
};

// Puts bytes at target whole through a part file in its folder, replacing any
// file there, flushed to the disk; the reason when it could not, else empty.
QString ReplaceFileWith(const QString &target, const QByteArray &bytes);

// Writes the whole file at path, created or emptied first; the system's reason
// when any byte could not be written, else empty.
QString WriteFileInPlace(const QString &path, const QByteArray &bytes);

// The system's text for an errno value.
QString SystemErrorText(int error);
