#include "batch/batchselection.h"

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

QList<TBatchEntry> EntriesToDo(const QList<TBatchEntry> &entries, const QList<TReportRow> &done) {
    QSet<int> ok;
    for (const TReportRow &row : done) {
        if (row.status == u"ok"_s)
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
