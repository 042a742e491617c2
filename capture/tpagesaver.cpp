/*
 * Turns one save request at a time into files at their final names, from the page an engine shows
 * or from a served PDF. save() picks a route by kind, and a route normally ends in done() or
 * fail(); for page images, imagesMade() can also end it with unreadable or cancelled. FStep says
 * what is awaited and filters the answers that come as signals, while FSerial, copied into the
 * callbacks handed to the engine, filters the rest. useEngine() must come before save(); a served
 * PDF is saved without asking the engine anything.
 */
#include "capture/tpagesaver.h"

#include "capture/outputnaming.h"
#include "capture/pagesaving.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>

#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

// The rasteriser is built on the document, so FDocument must stay declared before FRasteriser:
// members are initialised in the order of their declaration.
TPageSaver::TPageSaver(QObject *parent)
    : QObject(parent), FDocument(new QPdfDocument(this)), FRasteriser(new TRasteriser(FDocument, this)) {
    connect(FRasteriser, &TRasteriser::finished, this, &TPageSaver::imagesMade);
}

TPageSaver::~TPageSaver() = default;

void TPageSaver::useEngine(TBrowserEngine *engine) {
    // The same engine again changes nothing: a second connect would have its signals handled
    // twice.
    if (engine == FEngine)
        return;
    if (FEngine)
        disconnect(FEngine, nullptr, this, nullptr);
    FEngine = engine;
    // What the other engine had under way is never answered here.
    if (FStep != TStep::Imaging) {
        // Page images are drawn from a PDF and need no engine, so they go on across the change.
        // Set to Idle here, their result would be ignored by imagesMade().
        ++FSerial;
        FStep = TStep::Idle;
    }
    connect(engine, &TBrowserEngine::PdfPrintFinished, this, &TPageSaver::printed);
    connect(engine, &TBrowserEngine::ArchiveSaved, this, &TPageSaver::archived);
}

// Not the same as busy(): after cancel() the step is Idle at once, while the rasteriser may still
// be finishing its page.
bool TPageSaver::makingImages() const {
    return FRasteriser->busy();
}

void TPageSaver::afterPageWritten(std::function<void()> done) {
    if (!FRasteriser->busy())
        return done();
    // The helper object owns the connection, so deleting it makes the call happen once, and a
    // saver that goes first takes it along. imagesMade() was connected in the constructor, so it
    // has dealt with the result before done runs.
    auto *once = new QObject(this);
    connect(FRasteriser, &TRasteriser::finished, once, [once, done = std::move(done)] {
        once->deleteLater();
        done();
    });
}

void TPageSaver::cancel() {
    // Tested before dropUnfinished(), which sets the step to Idle and would hide that a print is
    // outstanding.
    if (FStep == TStep::Printing && FEngine)
        FEngine->AbandonPrint();
    dropUnfinished();
}

// Both filters are moved on: the new serial silences the engine's callbacks, and the Idle step
// silences printed(), archived() and imagesMade(), whose signals carry no serial.
void TPageSaver::dropUnfinished() {
    ++FSerial;
    // A document being drawn stops after its page; its files are taken back.
    if (FRasteriser->busy())
        FRasteriser->cancel();
    FStep = TStep::Idle;
    dropWork();
}

// The step stays Imaging, unlike in cancel(), so that imagesMade() still takes the result and can
// emit cancelled.
void TPageSaver::stopImages() {
    FRasteriser->cancel();
}

void TPageSaver::dropWork() {
    FPart.discard();
    FTempPdf.release();
}

// The note is cleared because only placeBytes() sets one: an archive or PDF saved after a cut
// picture would otherwise be told with that picture's note.
void TPageSaver::begin(const TSaveRequest &request) {
    if (busy())
        cancel();
    ++FSerial;
    FRequest = request;
    FNote.clear();
}

// The cases that break out of the switch go on to the print below it: Pdf, PageImages, and a
// Source that is printed first. For a picture, a selector comes before fullPageWidth, and the
// plain shot is taken when neither is set.
void TPageSaver::save(const TSaveRequest &request) {
    begin(request);
    switch (request.kind) {
    case TSaveKind::Source:
        if (!request.printBeforeSource)
            return readSource();
        break;
    case TSaveKind::Archive:
        // The page with its pictures and styles, beside its target until whole.
        if (!FPart.create(QFileInfo(request.target).absolutePath()))
            return fail(TSaveFailure::WorkFile, QFileInfo(request.target).absolutePath(), FPart.error());
        FStep = TStep::Archiving;
        return FEngine->SaveArchive(FPart.path());
    case TSaveKind::Screenshot:
        if (!request.selector.isEmpty())
            return pictureElement();
        if (request.fullPageWidth <= 0)
            return picture(request.shot, QString());
        // A whole page is measured first, so that a page taller than the limit is cut there.
        FStep = TStep::Picturing;
        FEngine->MeasurePage([this, serial = FSerial](const QSize &size, const QString &error) {
            if (serial != FSerial)
                return;
            if (!error.isEmpty())
                return fail(TSaveFailure::Engine, FRequest.target, error);
            TScreenshotRequest shot = FRequest.shot;
            shot.fromTop = true;
            // A page 20000 pixels tall gives a clip 16384 high and a note naming both numbers; one
            // measured as 0 still gives a clip 1 pixel high.
            shot.clip = QRect(0, 0, FRequest.fullPageWidth, qBound(1, size.height(), kFullPageLimit));
            // The picture is good, but a reader should know it is not all of the page.
            picture(shot, size.height() > kFullPageLimit
                              ? u"the page is %1 pixels tall; its image stops at %2"_s.arg(size.height())
                                    .arg(kFullPageLimit)
                              : QString());
        });
        return;
    case TSaveKind::Pdf:
    case TSaveKind::PageImages:
        break;
    }
    const QString path = printTarget();
    // An empty path means printTarget() has already told the failure, so nothing more is emitted
    // here.
    if (path.isEmpty())
        return;
    // The engine's answer does not name the file, so the path is kept for printed() and
    // imagesMade().
    FPrintPath = path;
    FStep = TStep::Printing;
    FEngine->SetPdfPrintOptions(request.landscape, request.printBackground);
    FEngine->PrintToPDF(path);
}

QString TPageSaver::printTarget() {
    if (FRequest.kind == TSaveKind::Pdf) {
        if (FPart.create(QFileInfo(FRequest.target).absolutePath()))
            return FPart.path();
        fail(TSaveFailure::WorkFile, QFileInfo(FRequest.target).absolutePath(), FPart.error());
        return {};
    }
    if (!FRequest.intermediateFolder.isEmpty()) {
        const QString path = FTempPdf.acquire(FRequest.intermediateFolder);
        if (path.isEmpty())
            fail(TSaveFailure::WorkFile, FRequest.intermediateFolder, u"no file can be created there"_s);
        return path;
    }
    // Page images have no target, so their folder comes from the stem; a source printed first uses
    // its target's folder.
    const QString folder = FRequest.kind == TSaveKind::PageImages
                               ? QFileInfo(FRequest.imageStem).absolutePath()
                               : QFileInfo(FRequest.target).absolutePath();
    if (FPart.create(folder))
        return FPart.path();
    fail(TSaveFailure::WorkFile, folder, FPart.error());
    return {};
}

// Any kind but Pdf is drawn as page images here. A Pdf is written and placed within the call, so
// saved or failed is emitted before it returns.
void TPageSaver::saveServedPdf(const TSaveRequest &request, const QByteArray &pdf) {
    begin(request);
    if (request.kind == TSaveKind::Pdf) {
        if (!FPart.create(QFileInfo(request.target).absolutePath()))
            return fail(TSaveFailure::WorkFile, QFileInfo(request.target).absolutePath(), FPart.error());
        if (!FPart.write(pdf))
            return fail(TSaveFailure::Place, request.target, FPart.error());
        return placePart();
    }
    const QString path = printTarget();
    if (path.isEmpty())
        return;
    if (const QString written = WriteFileInPlace(path, pdf); !written.isEmpty()) {
        const QString where = FRequest.intermediateFolder.isEmpty() ? path : FRequest.intermediateFolder;
        dropWork();
        return fail(TSaveFailure::WorkFile, where, written);
    }
    FPrintPath = path;
    makeImages(path);
}

void TPageSaver::printed(bool ok, const QString &error) {
    if (FStep != TStep::Printing)
        return;
    FStep = TStep::Idle;
    if (!ok) {
        // Nothing the engine may have begun is left behind as if it were good.
        dropWork();
        return fail(TSaveFailure::Engine, FRequest.kind == TSaveKind::Pdf ? FRequest.target : FPrintPath,
                    error);
    }
    switch (FRequest.kind) {
    case TSaveKind::Pdf:
        return placePart();
    case TSaveKind::PageImages:
        return makeImages(FPrintPath);
    // What is left is a source printed first: the PDF has served its purpose, and the page's
    // source is read now.
    default:
        releaseIntermediate();
        return readSource();
    }
}

void TPageSaver::releaseIntermediate() {
    if (FTempPdf.path() == WithTrailingSeparator(FRequest.intermediateFolder) + u"temp.pdf"_s)
        FTempPdf.release();
    else
        FTempPdf.remove();
    FPart.discard();
}

void TPageSaver::readSource() {
    FStep = TStep::Reading;
    // The callback may outlive the saver, so self is tested before FSerial, which is a member of
    // it.
    FEngine->GetSource([this, self = QPointer<TPageSaver>(this), serial = FSerial](const QString &source,
                                                                                   const QString &error) {
        if (!self || serial != FSerial)
            return;
        if (!error.isEmpty())
            return fail(TSaveFailure::Engine, FRequest.target, error);
        if (const QString written = WritePageSource(source, FRequest.target); !written.isEmpty())
            return fail(TSaveFailure::Place, FRequest.target, written);
        done({FRequest.target});
    });
}

void TPageSaver::archived(const QString &error) {
    if (FStep != TStep::Archiving)
        return;
    if (!error.isEmpty()) {
        FPart.discard();
        return fail(TSaveFailure::Engine, FRequest.target, error);
    }
    placePart();
}

void TPageSaver::pictureElement() {
    FStep = TStep::Picturing;
    // As JSON, quotes and backslashes in the selector cannot break the script. A JSON document
    // holds an array or object at its root, hence the array of one and the [0] in the script.
    const QString selector =
        QString::fromUtf8(QJsonDocument(QJsonArray{FRequest.selector}).toJson(QJsonDocument::Compact));
    // The element's box on the page, from the page's top left.
    FEngine->Evaluate(
        u"(() => { const e = document.querySelector(%1[0]); if (!e) return null; const r = "
        u"e.getBoundingClientRect();"
        " return [r.left + window.scrollX, r.top + window.scrollY, r.width, r.height]; })()"_s.arg(selector),
        [this, self = QPointer<TPageSaver>(this), serial = FSerial](const QVariant &box,
                                                                    const QString &error) {
            if (!self || serial != FSerial)
                return;
            // Both texts go into one arg() call, so a %2 within the selector is not taken for a
            // placeholder.
            if (!error.isEmpty())
                return fail(TSaveFailure::NoElement, FRequest.target,
                            u"%1 is not a selector the page takes: %2"_s.arg(FRequest.selector, error));
            // The script's null for a missing element becomes an empty list, which the size test
            // catches before any side is read.
            const QVariantList sides = box.toList();
            if (sides.size() != 4 || sides.at(2).toDouble() <= 0 || sides.at(3).toDouble() <= 0)
                return fail(TSaveFailure::NoElement, FRequest.target,
                            u"no element matches %1, or it has no box"_s.arg(FRequest.selector));
            // The box is rounded outwards, then padded. With left 10.4, width 20.3 and padding 5,
            // left is 10 - 5 = 5 and right is 31 + 5 = 36. Padding past the page's left or top
            // edge is cut at 0.
            const int pad = FRequest.padding;
            const int left = qMax(0, int(std::floor(sides.at(0).toDouble())) - pad);
            const int top = qMax(0, int(std::floor(sides.at(1).toDouble())) - pad);
            const int right = int(std::ceil(sides.at(0).toDouble() + sides.at(2).toDouble())) + pad;
            const int bottom = int(std::ceil(sides.at(1).toDouble() + sides.at(3).toDouble())) + pad;
            TScreenshotRequest shot;
            shot.fromTop = true;
            // This QRect constructor counts its second corner as inside, hence the - 1: 5 to 35 is
            // 31 pixels wide, which is 36 - 5.
            shot.clip = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            picture(shot, QString());
        });
}

void TPageSaver::picture(const TScreenshotRequest &shot, const QString &note) {
    FStep = TStep::Picturing;
    FEngine->CaptureScreenshot(shot, [this, self = QPointer<TPageSaver>(this), serial = FSerial,
                                      note](bool ok, const QByteArray &png, const QString &error) {
        if (self && serial == FSerial)
            pictured(ok, png, error, note);
    });
}

void TPageSaver::pictured(bool ok, const QByteArray &png, const QString &error, const QString &note) {
    if (!ok)
        return fail(TSaveFailure::Engine, FRequest.target, error);
    if (png.isEmpty())
        return fail(TSaveFailure::EmptyPicture, FRequest.target, QString());
    placeBytes(png, note);
}

void TPageSaver::placeBytes(const QByteArray &bytes, const QString &note) {
    if (!FPart.create(QFileInfo(FRequest.target).absolutePath()))
        return fail(TSaveFailure::WorkFile, QFileInfo(FRequest.target).absolutePath(), FPart.error());
    if (!FPart.write(bytes))
        return fail(TSaveFailure::Place, FRequest.target, FPart.error());
    FNote = note;
    placePart();
}

void TPageSaver::placePart() {
    // Replacing, it takes the place of any file of the same name at once, whole.
    QString placed = FRequest.target;
    // With Unique the name is settled only at the commit, so saved reports placed rather than the
    // name asked for.
    const bool put = FRequest.placing == TPlacing::Replace
                         ? FPart.commitReplacing(FRequest.target, true)
                         : FPart.commitNew([this] { return UniqueFileName(FRequest.target); }, &placed);
    if (!put) {
        // The reason is copied first, so that it does not depend on what discard() leaves of it.
        const QString why = FPart.error();
        FPart.discard();
        return fail(TSaveFailure::Place, FRequest.target, why);
    }
    done({placed}, FNote);
}

void TPageSaver::makeImages(const QString &pdf) {
    // One document at a time: a replaced save's pages are still being taken back.
    if (FRasteriser->busy())
        return fail(TSaveFailure::Raster, FRequest.imageStem,
                    u"the page images before are still being written"_s);
    FStep = TStep::Imaging;
    Q_EMIT imagesStarted();
    TRasteriser::TPagePrinter printPage;
    // An empty function is not wrapped, since the wrapper would look callable and throw when
    // called. The copy of print keeps this document's pages apart from a later request.
    if (FRequest.printPage)
        printPage = [print = FRequest.printPage, pdf](int page, int count) {
            return print(pdf, page, count);
        };
    FRasteriser->start(pdf, FRequest.imageStem, FRequest.imageFormat, std::move(printPage));
}

void TPageSaver::imagesMade(const TRasterResult &result) {
    // Given up meanwhile: the rasteriser took back the pages it had written.
    if (FStep != TStep::Imaging)
        return;
    FStep = TStep::Idle;
    // A copy, because unreadable hands it on by reference and a slot that starts another save
    // would change FPrintPath under it.
    const QString pdf = FPrintPath;
    switch (result.status) {
    case TRasterResult::Ok: {
        FTempPdf.remove();
        FPart.discard();
        QStringList files = result.files;
        // This is text order, which matches page order only while the numbers in the names have
        // equal width: "10" sorts before "2".
        files.sort();
        return done(files);
    }
    case TRasterResult::OpenFailed:
        FTempPdf.remove();
        FPart.discard();
        return Q_EMIT unreadable(result.message, pdf);
    case TRasterResult::PageFailed:
        // Kept for a look at what could not be drawn, where it is the program's own.
        FTempPdf.release();
        FPart.discard();
        return fail(TSaveFailure::Raster, FRequest.imageStem, result.message);
    case TRasterResult::Cancelled:
        FTempPdf.remove();
        FPart.discard();
        return Q_EMIT cancelled();
    }
}

void TPageSaver::done(const QStringList &files, const QString &note) {
    // Idle comes before the signal, here and in fail(), so a slot may start the next save at once
    // without begin() cancelling this one as still busy.
    FStep = TStep::Idle;
    Q_EMIT saved(files, note);
}

void TPageSaver::fail(TSaveFailure::TStep step, const QString &target, const QString &detail) {
    FStep = TStep::Idle;
    Q_EMIT failed({step, target, detail, FRequest.kind, FRequest.target});
}
