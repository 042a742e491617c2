/*
 * Turns a PDF into image files by a small state machine on the event loop. Each step hands a drawn
 * page to the worker if that is free, then draws the next one, so drawing runs one page ahead of
 * writing. A step is queued after each page drawn and each page written, and a failure or
 * cancellation is only noted in the state until a later step sees it. The run ends once the worker
 * is idle, and a new start must wait for that.
 */
#include "capture/rasteriser.h"

#include "capture/imagewriters.h"
#include "capture/outputnaming.h"
#include "capture/pdfrenderscope.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace {

// A page larger than this (about 10000 x 10000 points) is refused rather
// than allowed to take gigabytes for one bitmap.
constexpr qint64 kMaxPixels = 100'000'000;

QString loadError(QPdfDocument::Error error) {
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return u"The file was not found."_s;
    case QPdfDocument::Error::InvalidFileFormat:
        return u"The file is not a valid PDF document."_s;
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return u"The document is protected."_s;
    case QPdfDocument::Error::DataNotYetAvailable:
    case QPdfDocument::Error::Unknown:
    case QPdfDocument::Error::None:
        break;
    }
    return u"The document could not be opened."_s;
}

// QtPdf leaves what the page does not paint transparent; a page is paper, so
// it goes onto white before any encoder without an alpha channel sees it.
QImage onWhite(const QImage &rendered) {
    if (rendered.isNull())
        return rendered;
    QImage page(rendered.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return page;
}

} // namespace

TRasteriser::TRasteriser(QPdfDocument *document, QObject *parent) : QObject(parent), FCtrl(document) {
    connect(&FWriter, &QFutureWatcher<QString>::finished, this, &TRasteriser::pageWritten);
}

TRasteriser::~TRasteriser() {
    FWriter.waitForFinished();
}

void TRasteriser::start(const QString &pdfdosya, const QString &outputroot, std::function<QString()> format,
                        TPagePrinter printPage) {
    // FWriting needs no reset, because a run finishes only when the worker is idle.
    FResult = {};
    FBusy = true;
    FCancelled = false;
    FDrawn = {};
    FNextPage = 0;
    FPdf = pdfdosya;
    FFormat = std::move(format);
    FPrintPage = std::move(printPage);
    const QFileInfo root(outputroot);
    FStem = root.fileName();
    // For "/out/Report" the stem is "Report" and the prefix "/out/".
    FPrefix = outputroot.left(outputroot.size() - FStem.size());
    const QPdfDocument::Error error = FCtrl->load(pdfdosya);
    FPages = error == QPdfDocument::Error::None ? FCtrl->pageCount() : 0;
    if (FPages < 1) {
        FResult.status = TRasterResult::OpenFailed;
        FResult.message =
            error == QPdfDocument::Error::None ? u"The document has no pages."_s : loadError(error);
    }
    // A failed load also goes through a step, which keeps finished from being emitted inside
    // start.
    scheduleStep();
}

void TRasteriser::cancel() {
    if (FBusy)
        FCancelled = true;
}

void TRasteriser::scheduleStep() {
    // Drawing and writing may both ask for a step; one queued call serves both. The flag is
    // cleared before the step runs, so that the step can queue its successor.
    if (FStepQueued)
        return;
    FStepQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FStepQueued = false;
            step();
        },
        Qt::QueuedConnection);
}

void TRasteriser::step() {
    if (!FBusy)
        return;
    const bool stopping = FResult.status != TRasterResult::Ok || FCancelled;
    if (!FWriting && !FDrawn.isNull() && !stopping) {
        FWriting = true;
        // The worker gets its own copies of image, format and path, since the members are soon
        // reused for the next page.
        FWriter.setFuture(QtConcurrent::run([image = FDrawn, format = FDrawnFormat, path = FDrawnPath] {
            return WritePageImage(onWhite(image), format, path);
        }));
        // Emptied so that the same step can go on to draw the next page.
        FDrawn = {};
    }
    if (stopping || (FNextPage >= FPages && FDrawn.isNull())) {
        // With a write still under way, pageWritten queues the step that finishes.
        if (!FWriting)
            finish();
        return;
    }
    if (!FDrawn.isNull())
        return; // drawn ahead; waits for the writer
    const int i = FNextPage++;
    const QSizeF points = FCtrl->pagePointSize(i);
    const int width = int(points.width());
    const int height = int(points.height());
    // Fractions of a point were cut off above, so a side under one point counts as 0 and fails.
    // Letter, 612 x 792, makes 484,704 pixels; the 64-bit product keeps huge sides from
    // overflowing.
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPixels) {
        FResult.status = TRasterResult::PageFailed;
        FResult.message = u"page %1 of %2 cannot be drawn at %3 x %4 points"_s.arg(i + 1)
                              .arg(FPdf)
                              .arg(points.width())
                              .arg(points.height());
        scheduleStep();
        return;
    }
    const QString format = FFormat();
    // A format without an image extension skips the page: it is neither printed nor drawn, and the
    // run moves on.
    const QString extension = ImageExtension(format);
    if (!extension.isEmpty() && FPrintPage) {
        if (const QString error = FPrintPage(i + 1, FPages); !error.isEmpty()) {
            FResult.status = TRasterResult::PageFailed;
            FResult.message = error;
            scheduleStep();
            return;
        }
    }
    if (!extension.isEmpty()) {
        {
            // Lives only for the render call: on this thread, memory the PDF library gives up with
            // MADV_DONTNEED is zeroed in place instead.
            const TPdfRenderScope keepPagesMemory;
            FDrawn = FCtrl->render(i, QSize(width, height));
        }
        if (FDrawn.isNull()) {
            FResult.status = TRasterResult::PageFailed;
            FResult.message = u"page %1 of %2 could not be drawn"_s.arg(i + 1).arg(FPdf);
        }
        FDrawnFormat = format;
        // Page 7 gets "-000007" before the extension.
        FDrawnPath = FitFileName(FPrefix, FStem, u"-%1"_s.arg(i + 1, 6, 10, QChar(u'0')) + extension);
    }
    scheduleStep();
}

void TRasteriser::pageWritten() {
    FWriting = false;
    const QString error = FWriter.result();
    if (error.isEmpty()) {
        ++FResult.pagesWritten;
    } else if (FResult.status == TRasterResult::Ok) {
        // The first failure is kept; a later one does not replace its message.
        FResult.status = TRasterResult::PageFailed;
        FResult.message = error;
    }
    scheduleStep();
}

void TRasteriser::finish() {
    FBusy = false;
    // A page drawn but never handed to the worker has no file, so it counts as missing below.
    // Cancelled during the write of the last page, a run still ends as Ok.
    const bool dropped = !FDrawn.isNull();
    FDrawn = {};
    if (FResult.status == TRasterResult::Ok && FCancelled && (FNextPage < FPages || dropped))
        FResult.status = TRasterResult::Cancelled;
    // Closed before the signal, as a listener may delete the PDF.
    FCtrl->close();
    Q_EMIT finished(FResult);
}
