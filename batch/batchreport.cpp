#include "batch/batchreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kColumns = {u"index"_s,       u"address"_s, u"final_address"_s, u"title"_s, u"status"_s,
                              u"http_status"_s, u"files"_s,   u"bytes"_s,         u"ms"_s,    u"error"_s};

QByteArray csvField(const QString &text) {
    QByteArray field = text.toUtf8();
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    return '"' + field.replace("\"", "\"\"") + '"';
}

// The fields of the CSV records in bytes; a record whose quotes never close
// (a torn last line) is left out.
QList<QStringList> csvRecords(const QByteArray &bytes) {
    QList<QStringList> records;
    QStringList fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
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
            records.append(fields);
            fields.clear();
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    // A last record without its line end was cut short while being written: left out.
    return records;
}

// The length of the complete lines of a report: up to the last line end
// outside quotes (a CSV field may hold a line break).
qsizetype completeLength(const QByteArray &bytes, bool jsonLines) {
    if (jsonLines)
        return bytes.lastIndexOf('\n') + 1;
    qsizetype end = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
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
    *ok = f.size() == kColumns.size();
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
    numbers[1] = numbers[1] || f.at(5).isEmpty();
    row.files = f.at(6).isEmpty() ? QStringList() : f.at(6).split(u'|');
    row.bytes = f.at(7).toLongLong(&numbers[2]);
    row.milliseconds = f.at(8).toLongLong(&numbers[3]);
    row.error = f.at(9);
    *ok = numbers[0] && numbers[1] && numbers[2] && numbers[3] && row.index > 0;
    return row;
}

} // namespace

bool TReportRow::operator==(const TReportRow &o) const {
    return index == o.index && address == o.address && finalAddress == o.finalAddress && title == o.title &&
           status == o.status && httpStatus == o.httpStatus && files == o.files && bytes == o.bytes &&
           milliseconds == o.milliseconds && error == o.error;
}

QByteArray ReportCsvHeader() {
    return kColumns.join(u',').toUtf8() + '\n';
}

QByteArray EncodeReportRow(const TReportRow &row, bool jsonLines) {
    if (jsonLines) {
        const QJsonObject object{{u"index"_s, row.index},
                                 {u"address"_s, row.address},
                                 {u"final_address"_s, row.finalAddress},
                                 {u"title"_s, row.title},
                                 {u"status"_s, row.status},
                                 {u"http_status"_s, httpStatusValue(row.httpStatus)},
                                 {u"files"_s, QJsonArray::fromStringList(row.files)},
                                 {u"bytes"_s, row.bytes},
                                 {u"ms"_s, row.milliseconds},
                                 {u"error"_s, row.error}};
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
                                row.error};
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + csvField(fields.at(i));
    return line + '\n';
}

QList<TReportRow> DecodeReport(const QByteArray &report, bool jsonLines) {
    // Only whole lines count, as for the writer that carries on after a torn one.
    const QByteArray bytes = report.left(completeLength(report, jsonLines));
    QList<TReportRow> rows;
    if (jsonLines) {
        for (const QByteArray &line : bytes.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.value(u"index"_s).isDouble() || !o.value(u"status"_s).isString())
                continue;
            TReportRow row;
            row.index = o.value(u"index"_s).toInt();
            row.address = o.value(u"address"_s).toString();
            row.finalAddress = o.value(u"final_address"_s).toString();
            row.title = o.value(u"title"_s).toString();
            row.status = o.value(u"status"_s).toString();
            row.httpStatus = qMax(0, o.value(u"http_status"_s).toInt());
            for (const QJsonValue &file : o.value(u"files"_s).toArray())
                row.files.append(file.toString());
            row.bytes = o.value(u"bytes"_s).toInteger();
            row.milliseconds = o.value(u"ms"_s).toInteger();
            row.error = o.value(u"error"_s).toString();
            if (row.index > 0)
                rows.append(row);
        }
        return rows;
    }
    for (const QStringList &fields : csvRecords(bytes)) {
        bool ok = false;
        const TReportRow row = rowFromFields(fields, &ok);
        if (ok)
            rows.append(row);
    }
    return rows;
}

bool TReportWriter::open(const QString &path, bool jsonLines, bool keep, QString *error) {
    FJsonLines = jsonLines;
    FFile.setFileName(path);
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
    if (keepBytes != FFile.size() && !FFile.resize(keepBytes)) {
        *error = u"the report %1 cannot be written: %2"_s.arg(path, FFile.errorString());
        return false;
    }
    FFile.seek(FFile.size());
    if (FFile.size() == 0 && !jsonLines && FFile.write(ReportCsvHeader()) < 0) {
        *error = u"the report %1 cannot be written: %2"_s.arg(path, FFile.errorString());
        return false;
    }
    return FFile.flush();
}

bool TReportWriter::append(const TReportRow &row, QString *error) {
    const QByteArray line = EncodeReportRow(row, FJsonLines);
    // The row counts only once it is on the disk: a run killed after this
    // does not do the entry again.
    if (FFile.write(line) != line.size() || !FFile.flush() || ::fdatasync(FFile.handle()) != 0) {
        *error = u"the report %1 cannot be written: %2"_s.arg(FFile.fileName(), FFile.errorString());
        return false;
    }
    return true;
}
