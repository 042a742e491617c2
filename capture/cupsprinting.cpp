#include "capture/cupsprinting.h"

#include <cups/cups.h>

using namespace Qt::Literals::StringLiterals;

QString DefaultPrinterName() {
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
        const QString name = QString::fromUtf8(dest->name);
        cupsFreeDests(1, dest);
        return name;
    }
    // A printer exists but none is marked default: jobs go to the first one,
    // as a desktop with a single printer would expect.
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const QString first = count > 0 ? QString::fromUtf8(dests[0].name) : QString();
    cupsFreeDests(count, dests);
    return first;
}

QString PrintPdfPage(const QString &printer, const QString &pdf, int page, const QString &title) {
    if (printer.isEmpty())
        return u"No printer is installed."_s;
    cups_option_t *options = nullptr;
    int count = 0;
    const QByteArray range = QByteArray::number(page);
    count = cupsAddOption("page-ranges", range.constData(), count, &options);
    count = cupsAddOption("fit-to-page", "true", count, &options);
    // The server copies the file when the job is made, so the PDF may change after.
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(),
                                   pdf.toLocal8Bit().constData(), title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job > 0)
        return {};
    return u"the printer %1 refused page %2: %3"_s.arg(printer).arg(page).arg(
        QString::fromUtf8(cupsLastErrorString()));
}
