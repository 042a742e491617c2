/*
 * Works out which entries of a list a run has to do and which files earlier runs left for them.
 * BatchEntries numbers the lines and takes a shard's share, and EntriesToDo drops from it what
 * both the report rows and the files on disk show as done. ReportMismatch checks that the rows
 * belong to this list and folder at all. An entry's position, from 1, ties these together: it is
 * the key of the report rows and the number that BatchStem puts before file names and
 * TEarlierFiles looks for.
 */
#include "batch/batchselection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

QList<TBatchEntry> BatchEntries(const QStringList &lines, int shard, int shards) {
    QList<TBatchEntry> entries;
    int position = 0;
    for (const QString &line : lines) {
        const QString address = line.trimmed();
        if (address.isEmpty())
            continue;
        // Shard 2 of 3 takes positions 1, 4 and 7, which are entries 2, 5 and 8. shards must be at
        // least 1, as it is the divisor.
        if (position % shards == shard - 1)
            entries.append({position + 1, address});
        // Moves on for other shards' entries too, so an entry has the same index in every shard.
        ++position;
    }
    return entries;
}

namespace {

// Whether a file name is one of the format's: its suffix, and a page number
// before it exactly when the format has pages (a screenshot and PNG pages
// share ".png").
bool ofFormat(const QString &name, TBatchFormat format) {
    // "000007 Title-000002.png" is a page of a PNG run, while "000007 Title.png" is a screenshot.
    static const QRegularExpression pageNumber(u"-[0-9]{6}$"_s);
    return name.endsWith(u"."_s + BatchFormatSuffix(format)) &&
           pageNumber.match(QFileInfo(name).completeBaseName()).hasMatch() == BatchFormatHasPages(format);
}

bool filesStillThere(const TReportRow &row, TBatchFormat format) {
    for (const QString &file : row.files) {
        if (!ofFormat(file, format) || !QFileInfo(file).isFile())
            return false;
    }
    // An ok row that names no files proves nothing on disk, so its entry is done again.
    return !row.files.isEmpty();
}

// The folder as one text, however it was written ("out", "./out/", a link to it).
QString folderKey(const QString &folder) {
    const QFileInfo info(folder);
    // Empty for a folder that does not exist yet, hence the fallback to the cleaned absolute path.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

QList<TBatchEntry> EntriesToDo(const QList<TBatchEntry> &entries, const QList<TReportRow> &done,
                               TBatchFormat format) {
    QHash<int, QString> ok;
    for (const TReportRow &row : done) {
        if (row.status == u"ok"_s && filesStillThere(row, format))
            ok.insert(row.index, row.address);
    }
    QList<TBatchEntry> todo;
    for (const TBatchEntry &entry : entries) {
        // The address must match as well, or an edited list would skip a new address that took an
        // old position.
        const auto row = ok.constFind(entry.index);
        if (row == ok.cend() || *row != entry.address)
            todo.append(entry);
    }
    return todo;
}

QString ReportMismatch(const QList<TBatchEntry> &list, const QList<TReportRow> &rows,
                       const QString &outputDir) {
    const QString folder = folderKey(outputDir);
    // The lookup by index - 1 needs the full list; a shard's entries would be off. A row beyond
    // the end gets an empty address and is reported as missing.
    for (const TReportRow &row : rows) {
        // The list's entries are numbered 1, 2, ... in order.
        const QString listed = row.index <= list.size() ? list.at(row.index - 1).address : QString();
        if (listed != row.address)
            return u"it is the report of another list: its entry %1 is %2, the list's is %3"_s.arg(row.index)
                .arg(row.address, listed.isEmpty() ? u"missing"_s : listed);
        for (const QString &file : row.files) {
            if (folderKey(QFileInfo(file).absolutePath()) != folder)
                return u"its entry %1 was written to %2, not to the output folder %3"_s.arg(row.index).arg(
                    QFileInfo(file).absolutePath(), outputDir);
        }
    }
    return {};
}

void TEarlierFiles::scan(const QString &folder, TBatchFormat format) {
    FFolder = folder;
    FNames.clear();
    // Six digits or more, because BatchStem pads to six but does not cut longer numbers.
    static const QRegularExpression entryName(u"^([0-9]{6,}) "_s);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = entryName.match(name);
        if (match.hasMatch() && ofFormat(name, format))
            FNames[match.captured(1).toInt()].append(name);
    }
}

QStringList TEarlierFiles::take(int index) {
    QStringList files;
    const QDir folder(FFolder);
    // Taking removes the names from the hash, so a second call for the same entry returns an empty
    // list.
    for (const QString &name : FNames.take(index))
        files.append(folder.filePath(name));
    return files;
}

QString BatchStem(int index, const QString &baseName) {
    // 7 and "Title" give "000007 Title". The name goes in last, so a "%1" within a title is not
    // replaced.
    return u"%1 %2"_s.arg(index, 6, 10, QChar(u'0')).arg(baseName);
}
