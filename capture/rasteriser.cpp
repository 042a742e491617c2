#include "capture/rasteriser.h"

#include "capture/imagewriters.h"
#include "capture/outputnaming.h"

#include <QFileInfo>
#include <QFuture>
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

TRasterResult PDFResimKaydetPDFium(QPdfDocument &FCtrl, const QString &pdfdosya, const QString &outputroot,
                                   const std::function<QString()> &format,
                                   const std::function<void()> &betweenPages) {
    TRasterResult result;
    const QPdfDocument::Error error = FCtrl.load(pdfdosya);
    if (error != QPdfDocument::Error::None || FCtrl.pageCount() < 1) {
        result.status = TRasterResult::OpenFailed;
        result.message =
            error == QPdfDocument::Error::None ? u"The document has no pages."_s : loadError(error);
        FCtrl.close();
        return result;
    }
    const QFileInfo root(outputroot);
    const QString prefix = outputroot.left(outputroot.size() - root.fileName().size());
    const int pages = FCtrl.pageCount();
    // While one page is put on white, encoded and written on a worker, the
    // next is drawn here: at most two pages are in memory at a time. Only the
    // drawing, which QtPdf serialises anyway, stays on this thread.
    QFuture<QString> pending;
    auto finishPending = [&] {
        if (!pending.isValid())
            return true;
        const QString written = pending.result();
        pending = {};
        if (written.isEmpty()) {
            ++result.pagesWritten;
            return true;
        }
        result.status = TRasterResult::PageFailed;
        result.message = written;
        return false;
    };
    for (int i = 0; i < pages; ++i) {
        const QSizeF points = FCtrl.pagePointSize(i);
        const int width = int(points.width());
        const int height = int(points.height());
        if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPixels) {
            result.status = TRasterResult::PageFailed;
            result.message = u"page %1 of %2 cannot be drawn at %3 x %4 points"_s.arg(i + 1)
                                 .arg(pdfdosya)
                                 .arg(points.width())
                                 .arg(points.height());
            break;
        }
        const QString pageFormat = format();
        const QString extension = ImageExtension(pageFormat);
        if (!extension.isEmpty()) {
            const QImage image = FCtrl.render(i, QSize(width, height));
            if (!finishPending())
                break;
            if (image.isNull()) {
                result.status = TRasterResult::PageFailed;
                result.message = u"page %1 of %2 could not be drawn"_s.arg(i + 1).arg(pdfdosya);
                break;
            }
            const QString path =
                FitFileName(prefix, root.fileName(), u"-%1"_s.arg(i + 1, 6, 10, QChar(u'0')) + extension);
            pending = QtConcurrent::run(
                [image, pageFormat, path] { return WritePageImage(onWhite(image), pageFormat, path); });
        }
        if (betweenPages)
            betweenPages();
    }
    if (result.status == TRasterResult::Ok)
        finishPending();
    else if (pending.isValid())
        pending.waitForFinished();
    FCtrl.close();
    return result;
}
