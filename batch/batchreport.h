#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One entry's row in a batch report.
struct TReportRow {
    int index = 0; // the entry's position among the list's non-empty lines, from 1
    QString address;
    QString finalAddress;
    QString title;
    QString status;     // "ok", "failed" or "timeout"
    int httpStatus = 0; // 0 when unknown: empty in CSV, null in JSON Lines
    QStringList files;
    // Each file's SHA-256, in hexadecimal, in the order of files.
    QStringList sha256;
    qint64 bytes = 0;
    qint64 milliseconds = 0;
    QString error;
    // The capture options that applied, without secrets; JSON Lines only,
    // left out when none did.
    QJsonObject options;

    bool operator==(const TReportRow &other) const;
};

// The header line of a CSV report.
QByteArray ReportCsvHeader();
// One row as a line (ending in LF) of CSV (RFC 4180 quoting, files joined by
// "|") or of JSON Lines.
QByteArray EncodeReportRow(const TReportRow &row, bool jsonLines);
// The rows of a report that can be read. The torn last line of a run that
// was killed while writing it is no row, so its entry counts as not done.
// Anything else that is not a row (junk, a CSV report without its header, a
// quote that never closes) is skipped too, and *error, when given and still
// empty, says where: "line 7 is not a row of the report".
QList<TReportRow> DecodeReport(const QByteArray &bytes, bool jsonLines, QString *error = nullptr);

// Appends rows to a report file, each written and flushed to the disk before
// the call returns. The file is locked for as long as the writer lives, so a
// second run on the same report refuses to start rather than mix rows.
class TReportWriter {
public:
    TReportWriter() = default;
    TReportWriter(const TReportWriter &) = delete;
    TReportWriter &operator=(const TReportWriter &) = delete;

    // Opens (creating) and locks the file; keep: append to its rows rather
    // than start it afresh. False with error set when it cannot.
    bool open(const QString &path, bool jsonLines, bool keep, QString *error);
    bool append(const TReportRow &row, QString *error);

private:
    QFile FFile;
    bool FJsonLines = false;
};
