/*
 * Turns batch report rows into lines of CSV or JSON Lines and back, and appends them to a locked
 * file. EncodeReportRow and DecodeReport are two halves of one format, so a change to one needs
 * the other. completeLength tells both DecodeReport and TReportWriter::open where the whole lines
 * end, so that reader and writer drop the same torn tail. A writer must be opened before it
 * appends, since open sets the format and takes the lock.
 */
#include "batch/batchreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is the CSV format: EncodeReportRow lists its values in it and rowFromFields reads them
// by number. The first ten must stay in place, because an earlier header is recognised as that
// prefix.
const QStringList kColumns = {u"index"_s,  u"address"_s,     u"final_address"_s, u"title"_s,
                              u"status"_s, u"http_status"_s, u"files"_s,         u"bytes"_s,
                              u"ms"_s,     u"error"_s,       u"sha256"_s};
// The columns before the files' digests were added: such reports are still read.
constexpr qsizetype kEarlierColumns = 10;

// A field is quoted if it holds a comma, a quote or a line break, and its own quotes are doubled:
// a "b" becomes "a ""b""" only because of the quotes in it.
QByteArray csvField(const QString &text) {
    QByteArray field = text.toUtf8();
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    return '"' + field.replace("\"", "\"\"") + '"';
}

// A CSV record and the line it starts on, from 1.
struct TCsvRecord {
    int line = 0;
    QStringList fields;
};

// The CSV records of the complete lines in bytes.
QList<TCsvRecord> csvRecords(const QByteArray &bytes) {
    QList<TCsvRecord> records;
    QStringList fields;
    QByteArray field;
    bool quoted = false;
    int line = 1;
    int start = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n')
            ++line;
        if (quoted) {
            if (c == '"' && i + 1 < bytes.size() && bytes.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.append(QString::fromUtf8(field));
            field.clear();
        } else if (c == '\n') {
            fields.append(QString::fromUtf8(field));
            records.append({start, fields});
            start = line;
            fields.clear();
            field.clear();
        } else if (c != '\r') {
            // Outside quotes a carriage return is dropped, so CRLF line ends read like LF; inside
            // quotes it is kept.
            field += c;
        }
    }
    return records;
}

// The length of the complete lines of a report: up to the last line end
// outside quotes (a CSV field may hold a line break).
qsizetype completeLength(const QByteArray &bytes, bool jsonLines) {
    // Compact JSON escapes line breaks in strings, so each LF ends a row. With no LF, lastIndexOf
    // gives -1 and the length is 0.
    if (jsonLines)
        return bytes.lastIndexOf('\n') + 1;
    qsizetype end = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A doubled quote flips the state twice and so changes nothing.
        if (bytes.at(i) == '"')
            quoted = !quoted;
        else if (bytes.at(i) == '\n' && !quoted)
            end = i + 1;
    }
    return end;
}

// An unknown status is null, never a number that looks measured.
QJsonValue httpStatusValue(int status) {
    return status > 0 ? QJsonValue(status) : QJsonValue(QJsonValue::Null);
}

TReportRow rowFromFields(const QStringList &f, bool *ok) {
    TReportRow row;
    *ok = f.size() == kColumns.size() || f.size() == kEarlierColumns;
    if (!*ok)
        return row;
    bool numbers[4] = {};
    row.index = f.at(0).toInt(&numbers[0]);
    row.address = f.at(1);
    row.finalAddress = f.at(2);
    row.title = f.at(3);
    row.status = f.at(4);
    // Empty where the status is unknown; no status is below 1.
    row.httpStatus = f.at(5).isEmpty() ? 0 : qMax(0, f.at(5).toInt(&numbers[1]));
    // toInt was not called for an empty status, so its flag is still false and has to be raised
    // here.
    numbers[1] = numbers[1] || f.at(5).isEmpty();
    // Splitting an empty string would give a list with one empty name, so an empty field is tested
    // for first.
    row.files = f.at(6).isEmpty() ? QStringList() : f.at(6).split(u'|');
    row.bytes = f.at(7).toLongLong(&numbers[2]);
    row.milliseconds = f.at(8).toLongLong(&numbers[3]);
    row.error = f.at(9);
    if (f.size() > kEarlierColumns && !f.at(10).isEmpty())
        row.sha256 = f.at(10).split(u'|');
    *ok = numbers[0] && numbers[1] && numbers[2] && numbers[3] && row.index > 0;
    return row;
}

} // namespace

// options takes part, so a row that has options does not equal its copy read back from CSV, which
// leaves them out.
bool TReportRow::operator==(const TReportRow &o) const {
    return index == o.index && address == o.address && finalAddress == o.finalAddress && title == o.title &&
           status == o.status && httpStatus == o.httpStatus && files == o.files && sha256 == o.sha256 &&
           bytes == o.bytes && milliseconds == o.milliseconds && error == o.error && options == o.options;
}

QByteArray ReportCsvHeader() {
    return kColumns.join(u',').toUtf8() + '\n';
}

QByteArray EncodeReportRow(const TReportRow &row, bool jsonLines) {
    if (jsonLines) {
        QJsonObject object{{u"index"_s, row.index},
                           {u"address"_s, row.address},
                           {u"final_address"_s, row.finalAddress},
                           {u"title"_s, row.title},
                           {u"status"_s, row.status},
                           {u"http_status"_s, httpStatusValue(row.httpStatus)},
                           {u"files"_s, QJsonArray::fromStringList(row.files)},
                           {u"sha256"_s, QJsonArray::fromStringList(row.sha256)},
                           {u"bytes"_s, row.bytes},
                           {u"ms"_s, row.milliseconds},
                           {u"error"_s, row.error}};
        if (!row.options.isEmpty())
            object.insert(u"options"_s, row.options);
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    const QStringList fields = {QString::number(row.index),
                                row.address,
                                row.finalAddress,
                                row.title,
                                row.status,
                                row.httpStatus > 0 ? QString::number(row.httpStatus) : QString(),
                                row.files.join(u'|'),
                                QString::number(row.bytes),
                                QString::number(row.milliseconds),
                                row.error,
                                row.sha256.join(u'|')};
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + csvField(fields.at(i));
    return line + '\n';
}

QList<TReportRow> DecodeReport(const QByteArray &report, bool jsonLines, QString *error) {
    // Only whole lines count, as for the writer that carries on after a torn one.
    const qsizetype complete = completeLength(report, jsonLines);
    const QByteArray bytes = report.left(complete);
    QList<TReportRow> rows;
    // Keeps the first complaint. The check for an open quote runs before the rows are read, so it
    // wins over a bad line further up.
    const auto unreadable = [error](int line, const QString &why) {
        if (error && error->isEmpty())
            *error = u"line %1 %2"_s.arg(line).arg(why);
    };
    // A torn last line is one row, though a quoted field of it may hold line
    // breaks; rows after it mean a quote that never closes ran over them.
    static const QRegularExpression rowStart(u"\n[0-9]+,"_s);
    if (!jsonLines && QString::fromUtf8(report.mid(complete)).contains(rowStart))
        unreadable(int(bytes.count('\n')) + 1, u"opens a quote that never closes"_s);
    if (jsonLines) {
        const QList<QByteArray> lines = bytes.split('\n');
        // split leaves an empty piece after the final LF, so the last piece is not a row. An empty
        // report gives just that piece and no rows.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(lines.at(i)).object();
            // A line that does not parse yields an empty object and fails here. toInt gives 0 for
            // a number that is not whole, so an index of 1.5 is refused as well. Other fields may
            // be missing.
            if (!o.value(u"index"_s).isDouble() || !o.value(u"status"_s).isString() ||
                o.value(u"index"_s).toInt() < 1) {
                unreadable(int(i) + 1, u"is not a row of the report"_s);
                continue;
            }
            TReportRow row;
            row.index = o.value(u"index"_s).toInt();
            row.address = o.value(u"address"_s).toString();
            row.finalAddress = o.value(u"final_address"_s).toString();
            row.title = o.value(u"title"_s).toString();
            row.status = o.value(u"status"_s).toString();
            row.httpStatus = qMax(0, o.value(u"http_status"_s).toInt());
            for (const QJsonValue &file : o.value(u"files"_s).toArray())
                row.files.append(file.toString());
            for (const QJsonValue &digest : o.value(u"sha256"_s).toArray())
                row.sha256.append(digest.toString());
            row.bytes = o.value(u"bytes"_s).toInteger();
            row.milliseconds = o.value(u"ms"_s).toInteger();
            row.error = o.value(u"error"_s).toString();
            row.options = o.value(u"options"_s).toObject();
            rows.append(row);
        }
        return rows;
    }
    const QList<TCsvRecord> records = csvRecords(bytes);
    for (const TCsvRecord &record : records) {
        // The first record is taken as the header even when it is not one, so a report without a
        // header loses that row but keeps the rest.
        if (record.line == 1) {
            if (record.fields != kColumns && record.fields != kColumns.mid(0, kEarlierColumns))
                unreadable(1, u"is not the report's header"_s);
            continue;
        }
        bool ok = false;
        const TReportRow row = rowFromFields(record.fields, &ok);
        if (ok)
            rows.append(row);
        else
            unreadable(record.line, u"is not a row of the report"_s);
    }
    return rows;
}

bool TReportWriter::open(const QString &path, bool jsonLines, bool keep, QString *error) {
    FJsonLines = jsonLines;
    FFile.setFileName(path);
    // ReadWrite creates a missing file but does not empty an existing one. Emptying must wait
    // until the lock is held, or a second run would wipe the report of the first.
    if (!FFile.open(QIODevice::ReadWrite)) {
        *error = u"the report %1 cannot be opened: %2"_s.arg(path, FFile.errorString());
        return false;
    }
    // Held until the process ends, however it ends.
    if (::flock(FFile.handle(), LOCK_EX | LOCK_NB) != 0) {
        FFile.close();
        *error = u"the report %1 is being written by another run"_s.arg(path);
        return false;
    }
    // A torn last line (a run killed while writing it) goes, so that the
    // next row starts on a line of its own.
    const qint64 keepBytes = keep ? completeLength(FFile.readAll(), jsonLines) : 0;
    // Without keep the length is 0, which empties the file. With it, a file of 120 bytes whose
    // last whole line ends at byte 100 is cut to 100.
    if (keepBytes != FFile.size() && !FFile.resize(keepBytes)) {
        *error = u"the report %1 cannot be written: %2"_s.arg(path, FFile.errorString());
        return false;
    }
    // Reading left the position at the old end, which may lie beyond the cut; writing there would
    // leave a gap of zero bytes.
    FFile.seek(FFile.size());
    if (FFile.size() == 0 && !jsonLines && FFile.write(ReportCsvHeader()) < 0) {
        *error = u"the report %1 cannot be written: %2"_s.arg(path, FFile.errorString());
        return false;
    }
    return FFile.flush();
}

bool TReportWriter::append(const TReportRow &row, QString *error) {
    // flush hands QFile's buffer to the system and fdatasync then brings it to the disk, so their
    // order matters. A short write counts as a failure; the piece it leaves is cut off by the next
    // open with keep.
    const QByteArray line = EncodeReportRow(row, FJsonLines);
    // The row counts only once it is on the disk: a run killed after this
    // does not do the entry again.
    if (FFile.write(line) != line.size() || !FFile.flush() || ::fdatasync(FFile.handle()) != 0) {
        *error = u"the report %1 cannot be written: %2"_s.arg(FFile.fileName(), FFile.errorString());
        return false;
    }
    return true;
}
