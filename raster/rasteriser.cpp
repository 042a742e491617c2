#include "raster/rasteriser.h"

#include "app/filenames.h"
#include "encoders/imageencoders.h"
#include "raster/pageimagefile.h"
#include "raster/rasterhelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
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

} // namespace

QString DefaultRasterHelper() {
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(RasterHelperName);
}

TRasteriser::TRasteriser(QPdfDocument *document, QObject *parent, const QString &helper)
    : QObject(parent), FCtrl(document), FHelperPath(helper) {
    connect(&FWriter, &QFutureWatcher<QString>::finished, this, &TRasteriser::pageWritten);
}

TRasteriser::~TRasteriser() {
    FWriter.waitForFinished();
    if (FHelper) {
        // It holds no page of ours that matters any more; a page it was
        // writing is left as a hidden part file, which the next run clears.
        FHelper->disconnect(this);
        FHelper->kill();
        FHelper->waitForFinished(1000);
    }
}

void TRasteriser::start(const QString &pdfdosya, const QString &outputroot, std::function<QString()> format,
                        TPagePrinter printPage) {
    FResult = {};
    FBusy = true;
    FCancelled = false;
    FDrawn = {};
    FNextPage = 0;
    FHelperDropped = false;
    FHelperCancelSent = false;
    FPdf = pdfdosya;
    FFormat = std::move(format);
    FPrintPage = std::move(printPage);
    const QFileInfo root(outputroot);
    FStem = root.fileName();
    FPrefix = outputroot.left(outputroot.size() - FStem.size());
    const QPdfDocument::Error error = FCtrl->load(pdfdosya);
    FPages = error == QPdfDocument::Error::None ? FCtrl->pageCount() : 0;
    if (FPages < 1) {
        FResult.status = TRasterResult::OpenFailed;
        FResult.message =
            error == QPdfDocument::Error::None ? u"The document has no pages."_s : loadError(error);
    }
    // A one-page document is done before a second process could help.
    if (FPages > 1)
        startHelper();
    scheduleStep();
}

void TRasteriser::cancel() {
    if (!FBusy)
        return;
    FCancelled = true;
    // The second process hears of it at once.
    scheduleStep();
}

void TRasteriser::scheduleStep() {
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

bool TRasteriser::preparePage(TPageJob &job) {
    job.index = FNextPage++;
    const QSizeF points = FCtrl->pagePointSize(job.index);
    job.size = QSize(int(points.width()), int(points.height()));
    if (job.size.isEmpty() || qint64(job.size.width()) * job.size.height() > kMaxPixels) {
        fail(u"page %1 of %2 cannot be drawn at %3 x %4 points"_s.arg(job.index + 1)
                 .arg(FPdf)
                 .arg(points.width())
                 .arg(points.height()));
        return false;
    }
    job.format = FFormat();
    const QString extension = ImageExtension(job.format);
    if (extension.isEmpty())
        return false; // not an image format (any more): the page is skipped
    if (FPrintPage) {
        if (const QString error = FPrintPage(job.index + 1, FPages); !error.isEmpty()) {
            fail(error);
            return false;
        }
    }
    job.path = FitFileName(FPrefix, FStem, u"-%1"_s.arg(job.index + 1, 6, 10, QChar(u'0')) + extension);
    return true;
}

void TRasteriser::fail(const QString &message) {
    if (FResult.status != TRasterResult::Ok)
        return;
    FResult.status = TRasterResult::PageFailed;
    FResult.message = message;
}

void TRasteriser::step() {
    if (!FBusy)
        return;
    const bool stopping = FResult.status != TRasterResult::Ok || FCancelled;
    if (!FWriting && !FDrawn.isNull() && !stopping) {
        FWriting = true;
        FWritingPath = FDrawnPath;
        FWriter.setFuture(QtConcurrent::run([image = FDrawn, format = FDrawnFormat, path = FDrawnPath] {
            return WritePageImage(image, format, path);
        }));
        FDrawn = {};
    }
    if (stopping || (FNextPage >= FPages && FDrawn.isNull())) {
        if (stopping && !FHelperPages.isEmpty() && !FHelperCancelSent && FHelperOpen) {
            FHelperCancelSent = true;
            FHelper->write(RasterLine({"cancel"}));
        }
        if (!FWriting && FHelperPages.isEmpty())
            finish();
        return;
    }
    // The second process is kept pages ahead: it draws one while its worker
    // writes another, and hears of the next only when this thread is between
    // two of its own pages, so two more wait there (measured on a text PDF:
    // with none waiting the two cores stood idle 15 % of the run). The waiting ones are only
    // messages; a stop drops them at once.
    if (FHelperOpen && FHelperPages.size() < kHelperDepth && FNextPage < FPages) {
        TPageJob job;
        if (preparePage(job)) {
            FHelperPages.append(job.index);
            FHelperPaths.insert(job.index, job.path);
            FHelper->write(
                RasterLine({"page", QByteArray::number(job.index), job.format.toUtf8(), job.path.toUtf8(),
                            QByteArray::number(job.size.width()), QByteArray::number(job.size.height())}));
        }
        scheduleStep();
        return;
    }
    if (!FDrawn.isNull() || FNextPage >= FPages)
        return; // drawn ahead, or the last pages are with the second process
    TPageJob job;
    if (preparePage(job)) {
        FDrawn = RenderPdfPage(*FCtrl, job.index, job.size);
        if (FDrawn.isNull())
            fail(u"page %1 of %2 could not be drawn"_s.arg(job.index + 1).arg(FPdf));
        FDrawnFormat = job.format;
        FDrawnPath = job.path;
    }
    scheduleStep();
}

void TRasteriser::startHelper() {
    if (FHelperPath.isEmpty() || !QFileInfo(FHelperPath).isExecutable())
        return;
    if (!FHelper) {
        FHelper = new QProcess(this);
        FHelper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(FHelper, &QProcess::readyReadStandardOutput, this, &TRasteriser::helperAnswered);
        connect(FHelper, &QProcess::finished, this, &TRasteriser::helperEnded);
        connect(FHelper, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                helperEnded();
        });
    }
    if (FHelper->state() == QProcess::NotRunning)
        FHelper->start(FHelperPath, {QString::number(QCoreApplication::applicationPid())});
    FHelper->write(RasterLine({"open", FPdf.toUtf8()}));
}

void TRasteriser::helperAnswered() {
    while (FHelper->canReadLine()) {
        const QList<QByteArray> f = RasterFields(FHelper->readLine());
        const QByteArray &what = f.value(0);
        if (what == "opened") {
            FHelperOpen = FBusy;
            continue;
        }
        const int index = f.value(1).toInt();
        if (!FHelperPages.removeOne(index))
            continue;
        const QString path = FHelperPaths.take(index);
        if (what == "done")
            FResult.files.append(path);
        else if (what == "fail")
            fail(QString::fromUtf8(f.value(2)));
        else if (what == "cancelled")
            FHelperDropped = true;
    }
    scheduleStep();
}

void TRasteriser::helperEnded() {
    FHelperOpen = false;
    // Whatever it had written stays; the pages it held are not counted, and
    // the document ends as a failed one.
    if (FBusy) {
        fail(!FHelperPages.isEmpty() ? u"page %1 of %2: the second rendering process ended unexpectedly"_s
                                           .arg(FHelperPages.first() + 1)
                                           .arg(FPdf)
                                     : u"%1: the second rendering process ended unexpectedly"_s.arg(FPdf));
    }
    FHelperPages.clear();
    FHelperPaths.clear();
    scheduleStep();
}

void TRasteriser::pageWritten() {
    FWriting = false;
    const QString error = FWriter.result();
    if (error.isEmpty()) {
        FResult.files.append(FWritingPath);
    } else if (FResult.status == TRasterResult::Ok) {
        FResult.status = TRasterResult::PageFailed;
        FResult.message = error;
    }
    scheduleStep();
}

void TRasteriser::finish() {
    FBusy = false;
    const bool dropped = !FDrawn.isNull() || FHelperDropped;
    FDrawn = {};
    if (FResult.status == TRasterResult::Ok && FCancelled && (FNextPage < FPages || dropped))
        FResult.status = TRasterResult::Cancelled;
    // A document's pages are all there or none is: a part of them (a full
    // disk, a page that cannot be drawn, a stop) would pass for the whole.
    if (FResult.status != TRasterResult::Ok) {
        for (const QString &file : std::as_const(FResult.files))
            QFile::remove(file);
        FResult.files.clear();
    }
    FCtrl->close();
    if (FHelperOpen)
        FHelper->write(RasterLine({"close"}));
    FHelperOpen = false;
    Q_EMIT finished(FResult);
}
