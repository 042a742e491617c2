// The batch report reader over any bytes, as CSV and as JSON Lines: a resumed
// run reads whatever a killed one left. Every row read has a position, and
// rows written again read back the same.
#include "batch/batchreport.h"
#include "tests/fuzz/fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    for (const bool jsonLines : {false, true}) {
        const QList<TReportRow> rows = DecodeReport(bytes, jsonLines);
        QByteArray again = jsonLines ? QByteArray() : ReportCsvHeader();
        bool validText = true;
        for (const TReportRow &row : rows) {
            FUZZ_CHECK(row.index > 0);
            for (const QString &text : {row.address, row.finalAddress, row.title, row.status, row.error})
                validText = validText && text.isValidUtf16() && !text.contains(QChar(0xFFFD));
            for (const QString &file : row.files)
                validText = validText && !file.isEmpty() && !file.contains(u'|');
            again += EncodeReportRow(row, jsonLines);
        }
        // Text that was not UTF-8, or file names that cannot be told apart,
        // cannot come back the same; everything else must.
        if (validText)
            FUZZ_CHECK(DecodeReport(again, jsonLines) == rows);
    }
    return 0;
}
