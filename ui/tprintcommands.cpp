#include "ui/tprintcommands.h"

#include "capture/cupsprinting.h"
#include "capture/tbatchsequencer.h"
#include "capture/tbrowserengine.h"
#include "ui/dialoghelpers.h"
#include "ui/treporter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pages are drawn for the printer at no more than this: finer than any
// printed page needs, and a Letter page at it is still only 33 MB.
constexpr int kMaxPrintDpi = 300;

// Draws the PDF's pages into the printer, each fitted to the printable area,
// the pages the printer's range names or all of them.
void paintPdf(QPdfDocument &document, QPrinter *printer) {
    const int count = document.pageCount();
    int first = 1;
    int last = count;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage();
        last = qMin(count, printer->toPage());
    }
    QPainter painter(printer);
    // The preview shows the pages smaller than drawn.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = painter.viewport();
    const double scaleDown = qMin(1.0, double(kMaxPrintDpi) / printer->resolution());
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer->newPage();
        QSizeF size = document.pagePointSize(page - 1);
        if (size.isEmpty())
            continue;
        size.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
        const QRectF target(area.x() + (area.width() - size.width()) / 2, area.y(), size.width(),
                            size.height());
        const QImage image = document.render(page - 1, (size * scaleDown).toSize());
        painter.fillRect(target, Qt::white);
        painter.drawImage(target, image);
    }
}

} // namespace

TPrintCommands::TPrintCommands(TBrowserEngine *engine, TBatchSequencer *sequencer, TBatchHost *host,
                               TReporter *reporter, TControls controls, QObject *parent)
    : QObject(parent), FEngine(engine), FSequencer(sequencer), FHost(host), FReporter(reporter),
      FControls(controls) {
    connect(FEngine, &TBrowserEngine::PdfPrintFinished, this, &TPrintCommands::pdfPrinted);
    // The engine prints one page at a time: a run's PDFs and this command's
    // print would refuse each other.
    connect(FSequencer, &TBatchSequencer::BusyChanged, this, [this](bool busy) {
        FRunBusy = busy;
        updatePrint1();
    });
    updatePrint1();
}

TPrintCommands::~TPrintCommands() = default;

bool TPrintCommands::canPrint() const {
    return !FRunBusy && !FWaitingForPdf && !FPreviewOpen;
}

void TPrintCommands::updatePrint1() {
    FControls.Print1->setEnabled(canPrint());
}

void TPrintCommands::Print1Click() {
    if (!canPrint())
        return;
    FPdf = std::make_unique<QTemporaryFile>(QDir::tempPath() + u"/glintpage-print-XXXXXX.pdf"_s);
    if (!FPdf->open()) {
        FReporter->error(QApplication::applicationName(),
                         u"The page could not be printed: "_s + FPdf->errorString());
        FPdf.reset();
        return;
    }
    const TCaptureSettings settings = FHost->captureSettings();
    FEngine->SetPdfPrintOptions(settings.landscape, settings.printBackground);
    // The preview shows the page as Page Setup has it, as far as the
    // window's browser can print it.
    if (const QString refused = FEngine->SetCaptureOptions(settings.capture); !refused.isEmpty()) {
        FPdf.reset();
        FReporter->error(QApplication::applicationName(),
                         u"The page cannot be printed as set up: "_s + refused);
        return;
    }
    FWaitingForPdf = true;
    updatePrint1();
    FEngine->PrintToPDF(FPdf->fileName());
}

void TPrintCommands::pdfPrinted(bool resultOk, const QString &error) {
    if (!FWaitingForPdf)
        return;
    FWaitingForPdf = false;
    auto document = std::make_shared<QPdfDocument>();
    if (!resultOk || document->load(FPdf->fileName()) != QPdfDocument::Error::None) {
        FPdf.reset();
        updatePrint1();
        FReporter->error(QApplication::applicationName(),
                         u"The page could not be printed: "_s +
                             (error.isEmpty() ? u"the printed page cannot be read"_s : error));
        return;
    }
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(QApplication::applicationName());
    auto *preview = new QPrintPreviewDialog(printer, FControls.window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
            [document](QPrinter *target) { paintPdf(*document, target); });
    connect(preview, &QObject::destroyed, this, [this, printer] {
        delete printer;
        FPdf.reset();
        FPreviewOpen = false;
        updatePrint1();
    });
    FPreviewOpen = true;
    updatePrint1();
    preview->open();
}

void TPrintCommands::PrintAll1Click() {
    if (FSequencer->running())
        return;
    // Nothing would be printed: say so before the list is run.
    if (DefaultPrinterName().isEmpty()) {
        FReporter->error(QApplication::applicationName(), u"No printer is installed."_s);
        return;
    }
    if (!ConfirmYesNo(FControls.window, u"Print All?"_s))
        return;
    // PNG for this run only: a programmatic change of the list is not stored.
    FControls.ComboBox1->setCurrentIndex(2);
    FSequencer->IslemiBaslat({TRunMode::PrintAll, QString(), false});
}
