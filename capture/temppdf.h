#pragma once

#include <QString>

// The intermediate PDF of one running copy. Its file is held with an
// exclusive advisory lock from the print request until the follow-up writer
// has finished, so a copy running beside this one treats it as a file it
// cannot delete and prints to a numbered variant instead: no copy ever
// touches another copy's page.
class TTempPdf {
public:
    TTempPdf() = default;
    ~TTempPdf();
    TTempPdf(const TTempPdf &) = delete;
    TTempPdf &operator=(const TTempPdf &) = delete;

    // Takes dataFolder + "temp.pdf", emptied, or when another copy holds it,
    // the first numbered variant that does not exist. Empty when no file can
    // be created there.
    QString acquire(const QString &dataFolder);
    // Lets the file go; it stays on disk.
    void release();
    // Deletes the file and lets it go.
    void remove();

    const QString &path() const { return FPath; }

private:
    bool lockNew(const QString &path, bool mustBeNew);

    int FFd = -1;
    QString FPath;
};
