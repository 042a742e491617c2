#pragma once

#include "batch/batchoptions.h"
#include "batch/batchreport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An entry of a batch: its address and its fixed position among the list's
// non-empty lines, counted from 1. The position names its files and its report
// row, so parallel jobs, shards and resumed runs never name anything after
// what happens to be on disk.
struct TBatchEntry {
    int index = 0;
    QString address;

    bool operator==(const TBatchEntry &other) const {
        return index == other.index && address == other.address;
    }
};

// The entries of the list's lines that shard K of N takes: those whose
// position, counted from 0, modulo N is K-1. Blank lines count for nothing.
QList<TBatchEntry> BatchEntries(const QStringList &lines, int shard, int shards);

// The entries a resumed run still has to do: all but those a report row
// records as ok for the same address, whose files are all still there and of
// the format asked for now (a file deleted since, or a run in another format,
// is done again).
QList<TBatchEntry> EntriesToDo(const QList<TBatchEntry> &entries, const QList<TReportRow> &done,
                               TBatchFormat format);

// Why a report's rows cannot be trusted for a run of this list into this
// folder: a row whose entry is another address in the list (the report of
// another list), or whose files lie in another folder. Empty when every row
// belongs. list: every entry of the list, whatever the shard.
QString ReportMismatch(const QList<TBatchEntry> &list, const QList<TReportRow> &rows,
                       const QString &outputDir);

// The files an earlier run left in a folder for each entry in one format,
// found once when the run starts, so that a run of any length never lists
// the folder again.
class TEarlierFiles {
public:
    void scan(const QString &folder, TBatchFormat format);
    // The earlier files of the entry, full paths; each entry's are given once.
    QStringList take(int index);

private:
    QString FFolder;
    QHash<int, QStringList> FNames;
};

// The stem of an entry's files: its six-digit position, a blank, and the
// name the window would give it (a title or a custom name).
QString BatchStem(int index, const QString &baseName);
