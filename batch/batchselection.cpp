#include "batch/batchselection.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

QList<TBatchEntry> BatchEntries(const QStringList &lines, int shard, int shards) {
    QList<TBatchEntry> entries;
    int position = 0;
    for (const QString &line : lines) {
        const QString address = line.trimmed();
        if (address.isEmpty())
            continue;
        if (position % shards == shard - 1)
            entries.append({position + 1, address});
        ++position;
    }
    return entries;
}

namespace {

bool filesStillThere(const TReportRow &row, TBatchFormat format) {
    static const QRegularExpression pageNumber(u"-[0-9]{6}$"_s);
    const QString suffix = u"."_s + BatchFormatSuffix(format);
    const bool pages = BatchFormatHasPages(format);
    for (const QString &file : row.files) {
        const QFileInfo info(file);
        if (!file.endsWith(suffix) || !info.isFile() ||
            pageNumber.match(info.completeBaseName()).hasMatch() != pages)
            return false;
    }
    return !row.files.isEmpty();
}

} // namespace

QList<TBatchEntry> EntriesToDo(const QList<TBatchEntry> &entries, const QList<TReportRow> &done,
                               TBatchFormat format) {
    QSet<int> ok;
    for (const TReportRow &row : done) {
        if (row.status == u"ok"_s && filesStillThere(row, format))
            ok.insert(row.index);
    }
    QList<TBatchEntry> todo;
    for (const TBatchEntry &entry : entries) {
        if (!ok.contains(entry.index))
            todo.append(entry);
    }
    return todo;
}

QString BatchStem(int index, const QString &baseName) {
    return u"%1 %2"_s.arg(index, 6, 10, QChar(u'0')).arg(baseName);
}
