#include "batch/tbatchrunner.h"

#include "app/partfile.h"
#include "capture/captureaddress.h"
#include "capture/outputnaming.h"
#include "capture/pagesaving.h"
#include "capture/pagescripts.h"
#include "capture/tbrowserengine.h"
#include "capture/temppdf.h"
#include "raster/rasteriser.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QTimer>
#include <QWidget>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Loads a page serves before a fresh one takes its place.
constexpr int kLoadsPerPage = 25;
// Rows of lines that are no web addresses written in one turn of the event
// loop: a log given as the list would otherwise keep signals out for minutes.
constexpr int kRefusalsPerTurn = 64;
// The tallest full-page screenshot, in pixels.
constexpr int kFullPageLimit = 16384;

const char *imageFormatOf(TBatchFormat format) {
    switch (format) {
    case TBatchFormat::Jpeg:
        return "JPEG";
    case TBatchFormat::Png:
        return "PNG";
    case TBatchFormat::Tiff:
        return "TIFF";
    case TBatchFormat::Gif:
        return "GIF";
    case TBatchFormat::Bmp:
        return "BMP";
    default:
        return nullptr;
    }
}

qint64 bytesOf(const QStringList &files) {
    qint64 total = 0;
    for (const QString &file : files)
        total += QFileInfo(file).size();
    return total;
}

} // namespace

TBatchRunner::TBatchRunner(const TBatchOptions &options, QList<TBrowserEngine *> engines, QObject *parent)
    : QObject(parent), FOptions(options) {
    for (TBrowserEngine *engine : engines) {
        auto *slot = new TSlot;
        slot->engine = engine;
        slot->timeout = new QTimer(this);
        slot->timeout->setSingleShot(true);
        slot->timeout->setTimerType(Qt::PreciseTimer);
        slot->timeout->setInterval(int(std::lround(options.timeoutSeconds * 1000)));
        slot->delay = new QTimer(this);
        slot->delay->setSingleShot(true);
        slot->delay->setInterval(int(std::lround(options.delaySeconds * 1000)));
        FSlots.append(slot);
        TSlot &s = *slot;
        engine->SetUnattended(true);
        engine->SetPdfPrintOptions(options.landscape, options.printBackground);
        connect(slot->timeout, &QTimer::timeout, this, [this, &s] {
            if (s.phase == TPhase::Loading || s.phase == TPhase::Waiting || s.phase == TPhase::Saving)
                failed(s, u"timeout"_s,
                       u"the page did not finish within %1 s"_s.arg(FOptions.timeoutSeconds));
        });
        connect(slot->delay, &QTimer::timeout, this, [this, &s] { save(s); });
        connect(engine, &TBrowserEngine::AfterCreated, this, [this, &s] {
            s.phase = TPhase::Idle;
            next(s);
        });
        connect(engine, &TBrowserEngine::LoadFailed, this, [&s](const QString &error, int httpStatus) {
            if (s.phase == TPhase::Loading) {
                s.loadError = error;
                s.httpStatus = httpStatus;
            }
        });
        connect(engine, &TBrowserEngine::LoadingStateChange, this, [this, &s](bool loading) {
            if (loading || s.phase != TPhase::Loading)
                return;
            if (!s.loadError.isEmpty())
                return failed(s, u"failed"_s, LoadFailureReason(s.loadError, s.httpStatus));
            loaded(s);
        });
        connect(engine, &TBrowserEngine::ResponseStatus, this, [&s](int status) {
            if (s.phase == TPhase::Loading)
                s.httpStatus = status;
        });
        connect(
            engine, &TBrowserEngine::PageIsFile, this,
            [this, &s](const QString &mimeType, const QString &suggestedName, TServedFile *answer) {
                if (s.phase != TPhase::Loading)
                    return;
                // A served PDF is the document the user listed: kept as it is,
                // or drawn page by page; a page-only format cannot have it.
                const bool paged = FOptions.format == TBatchFormat::Pdf || imageFormatOf(FOptions.format);
                *answer = AnswerServedFile(mimeType, paged);
                if (*answer == TServedFile::Refuse)
                    return;
                s.phase = TPhase::Saving;
                // "doc.pdf" names "000003 doc.pdf", not "000003 doc.pdf.pdf".
                if (s.title.isEmpty())
                    s.title = QFileInfo(suggestedName).completeBaseName();
            },
            Qt::DirectConnection);
        connect(engine, &TBrowserEngine::ServedFileReady, this,
                [this, &s](const QString &path, const QString &error) {
                    if (s.phase == TPhase::Saving)
                        servedFileReady(s, path, error);
                });
        connect(engine, &TBrowserEngine::ArchiveSaved, this, [this, &s](const QString &error) {
            if (s.phase != TPhase::Saving || FOptions.format != TBatchFormat::Mhtml)
                return;
            if (!error.isEmpty())
                return failed(s, u"failed"_s, error);
            commitPart(s, u".mhtml"_s, u"archive"_s);
        });
        connect(engine, &TBrowserEngine::TitleChange, this, [&s](const QString &title) { s.title = title; });
        connect(engine, &TBrowserEngine::PageScriptStopped, this, [&s](const QString &text) {
            if (s.phase == TPhase::Loading || s.phase == TPhase::Waiting || s.phase == TPhase::Saving)
                s.note = text;
        });
        connect(engine, &TBrowserEngine::AddressChange, this,
                [&s](const QString &address) { s.finalAddress = address; });
        connect(engine, &TBrowserEngine::RenderProcessGone, this, [this, &s](const QString &reason) {
            if (s.phase != TPhase::Idle && s.phase != TPhase::Starting)
                failed(s, u"failed"_s, u"the page's renderer %1"_s.arg(reason));
        });
        connect(engine, &TBrowserEngine::PdfPrintFinished, this, [this, &s](bool ok, const QString &error) {
            if (s.phase != TPhase::Saving)
                return;
            if (!ok)
                return failed(s, u"failed"_s, error);
            if (imageFormatOf(FOptions.format))
                return rasterise(s, s.part.path(), stemOf(s));
            commitPart(s, u".pdf"_s, u"PDF"_s);
        });
        connect(engine, &TBrowserEngine::DevToolsMethodResult, this,
                [this, &s](bool success, const QVariantMap &result) {
                    if (s.phase != TPhase::Saving)
                        return;
                    if (!success)
                        return failed(s, u"failed"_s, result.value(u"message"_s).toString());
                    if (result.contains(u"cssContentSize"_s)) {
                        const double height =
                            result.value(u"cssContentSize"_s).toMap().value(u"height"_s).toDouble();
                        s.pageHeight = int(std::ceil(height));
                        return captureScreenshot(s);
                    }
                    const QString target = targetOf(s, u".png"_s);
                    if (const QString error = ReplaceFileWith(
                            target, QByteArray::fromBase64(result.value(u"data"_s).toString().toLatin1()));
                        !error.isEmpty())
                        return failed(s, u"failed"_s, error);
                    // The image is good, but a reader of the report should know it is not all of the page.
                    record(s, u"ok"_s, {target},
                           s.pageHeight > kFullPageLimit
                               ? u"the page is %1 pixels tall; its image stops at %2"_s.arg(s.pageHeight)
                                     .arg(kFullPageLimit)
                               : QString());
                });
    }
}

TBatchRunner::~TBatchRunner() {
    qDeleteAll(FSlots);
}

void TBatchRunner::start(const QList<TBatchEntry> &entries, TReportWriter *report) {
    FEntries = entries;
    FReport = report;
    FEarlier.scan(FOptions.outputDir, FOptions.format);
    for (TSlot *slot : std::as_const(FSlots)) {
        slot->host = std::make_unique<QWidget>();
        slot->host->resize(FOptions.viewport);
        // Shown, so that it paints: a screenshot grabs what the view shows.
        slot->host->show();
        slot->engine->CreateBrowser(slot->host.get());
    }
    if (FSlots.isEmpty())
        QMetaObject::invokeMethod(this, &TBatchRunner::finishIfIdle, Qt::QueuedConnection);
}

void TBatchRunner::stop() {
    FStopping = true;
    for (TSlot *slot : std::as_const(FSlots)) {
        slot->timeout->stop();
        slot->delay->stop();
        if (slot->rasteriser && slot->rasteriser->busy())
            slot->rasteriser->cancel();
        else
            slot->phase = TPhase::Idle;
    }
    QMetaObject::invokeMethod(this, &TBatchRunner::finishIfIdle, Qt::QueuedConnection);
}

void TBatchRunner::next(TSlot &slot) {
    slot.phase = TPhase::Idle;
    // A renderer keeps some of what each page left behind, so a long run
    // would grow where a short one does not: a fresh page now and then keeps
    // the memory of a run of any length that of a short one.
    if (slot.loadsOnPage >= kLoadsPerPage) {
        slot.engine->RenewPage();
        slot.loadsOnPage = 0;
    }
    int refused = 0;
    while (!FStopping && FNext < FEntries.size() && FReportError.isEmpty()) {
        if (refused == kRefusalsPerTurn) {
            slot.phase = TPhase::Refusing;
            QMetaObject::invokeMethod(
                this, [this, &slot] { next(slot); }, Qt::QueuedConnection);
            return;
        }
        slot.entry = FEntries.at(FNext++);
        slot.attempt = 0;
        // An entry's time counts its retries too.
        slot.clock.start();
        if (!CaptureUrl(slot.entry.address).isEmpty())
            return begin(slot);
        // The page before, or a blank one, in its place would pass for a capture.
        slot.title.clear();
        slot.httpStatus = 0;
        slot.finalAddress.clear();
        writeRow(slot, u"failed"_s, {}, NotAWebAddress(slot.entry.address));
        ++refused;
    }
    finishIfIdle();
}

void TBatchRunner::begin(TSlot &slot) {
    slot.phase = TPhase::Loading;
    slot.title.clear();
    slot.loadError.clear();
    slot.note.clear();
    slot.httpStatus = 0;
    slot.pageHeight = 0;
    slot.finalAddress = slot.entry.address;
    ++slot.loadsOnPage;
    slot.timeout->start();
    slot.engine->LoadURL(slot.entry.address);
}

void TBatchRunner::loaded(TSlot &slot) {
    slot.phase = TPhase::Waiting;
    if (!FOptions.clickLinkText.isEmpty())
        slot.engine->ExecuteJavaScript(AutoClickScript(FOptions.clickLinkText));
    if (FOptions.scrollToEnd)
        slot.engine->ExecuteJavaScript(ScrollScript());
    slot.delay->start();
}

void TBatchRunner::commitPart(TSlot &slot, const QString &suffix, const QString &what) {
    // The engine has written the whole file; it takes the place of any file
    // of the same name at once, whole.
    const QString target = targetOf(slot, suffix);
    if (!slot.part.commitReplacing(target, true))
        return failed(slot, u"failed"_s,
                      u"the %1 could not be put at %2: %3"_s.arg(what, target, slot.part.error()));
    saved(slot, {target});
}

bool TBatchRunner::makePart(TSlot &slot) {
    if (slot.part.create(FOptions.outputDir))
        return true;
    failed(slot, u"failed"_s,
           u"no working file can be made in %1: %2"_s.arg(FOptions.outputDir, slot.part.error()));
    return false;
}

QString TBatchRunner::targetOf(const TSlot &slot, const QString &suffix) const {
    return FitFileName(WithTrailingSeparator(FOptions.outputDir), stemOf(slot), suffix);
}

QString TBatchRunner::stemOf(const TSlot &slot) const {
    TNamingSettings naming;
    naming.custom = !FOptions.customName.isEmpty();
    naming.customName = FOptions.customName;
    return BatchStem(slot.entry.index, BaseName(naming, slot.title, QDateTime::currentDateTime()));
}

void TBatchRunner::save(TSlot &slot) {
    slot.phase = TPhase::Saving;
    QDir().mkpath(FOptions.outputDir);
    switch (FOptions.format) {
    case TBatchFormat::Html:
        slot.engine->GetSource(
            [this, &slot, attempt = slot.attempt, index = slot.entry.index](const QString &html) {
                // A late answer for an entry that has moved on is dropped.
                if (slot.phase != TPhase::Saving || slot.attempt != attempt || slot.entry.index != index)
                    return;
                const QString target = targetOf(slot, u".html"_s);
                if (const QString error = WritePageSource(html, target); !error.isEmpty())
                    return failed(slot, u"failed"_s, error);
                saved(slot, {target});
            });
        return;
    case TBatchFormat::Mhtml:
        // The page with its pictures and styles, beside its target until whole.
        if (makePart(slot))
            slot.engine->SaveArchive(slot.part.path());
        return;
    case TBatchFormat::Screenshot:
        // A full page is measured first, so that a page taller than the limit is cut there.
        if (FOptions.fullPage)
            slot.engine->ExecuteDevToolsMethod(u"Page.getLayoutMetrics"_s, {});
        else
            captureScreenshot(slot);
        return;
    default:
        break;
    }
    // A PDF, or the PDF the page images are made from, printed beside its target.
    if (makePart(slot))
        slot.engine->PrintToPDF(slot.part.path());
}

void TBatchRunner::servedFileReady(TSlot &slot, const QString &path, const QString &error) {
    if (!error.isEmpty())
        return failed(slot, u"failed"_s, error);
    QByteArray bytes;
    if (const QString notPdf = ReadServedPdf(path, &bytes); !notPdf.isEmpty())
        return failed(slot, u"failed"_s, notPdf);
    if (FOptions.format != TBatchFormat::Pdf) {
        if (!makePart(slot))
            return;
        if (!slot.part.write(bytes))
            return failed(slot, u"failed"_s, slot.part.error());
        return rasterise(slot, slot.part.path(), stemOf(slot));
    }
    const QString target = targetOf(slot, u".pdf"_s);
    if (const QString written = ReplaceFileWith(target, bytes); !written.isEmpty())
        return failed(slot, u"failed"_s, written);
    saved(slot, {target});
}

void TBatchRunner::captureScreenshot(TSlot &slot) {
    // The picture starts at the page's top: a page scrolled to its end for
    // its lazy content is scrolled back once it got there.
    if (!FOptions.fullPage && !FOptions.scrollToEnd)
        return slot.engine->ExecuteDevToolsMethod(u"Page.captureScreenshot"_s, {});
    const int height =
        FOptions.fullPage ? qBound(1, slot.pageHeight, kFullPageLimit) : FOptions.viewport.height();
    const QVariantMap clip{{u"x"_s, 0},
                           {u"y"_s, 0},
                           {u"width"_s, FOptions.viewport.width()},
                           {u"height"_s, height},
                           {u"scale"_s, 1}};
    slot.engine->ExecuteDevToolsMethod(u"Page.captureScreenshot"_s,
                                       {{u"captureBeyondViewport"_s, true},
                                        {u"clip"_s, clip},
                                        {u"afterScrollToEnd"_s, FOptions.scrollToEnd}});
}

void TBatchRunner::rasterise(TSlot &slot, const QString &pdf, const QString &stem) {
    if (!slot.rasteriser) {
        slot.document = new QPdfDocument(this);
        slot.rasteriser = new TRasteriser(slot.document, this);
        connect(slot.rasteriser, &TRasteriser::finished, this, [this, &slot](const TRasterResult &result) {
            // Cancelled by a stop or by the entry's failure, which has moved
            // on; either way the rasteriser took back the pages it had written.
            // An entry cut short by a stop is not recorded: a resumed run does it again.
            if (result.status == TRasterResult::Cancelled) {
                if (FStopping) {
                    slot.phase = TPhase::Idle;
                    finishIfIdle();
                }
                return;
            }
            slot.part.discard();
            if (result.status != TRasterResult::Ok)
                return failed(slot, u"failed"_s, result.message);
            QStringList files = result.files;
            files.sort();
            saved(slot, files);
        });
    }
    const QString format = QString::fromLatin1(imageFormatOf(FOptions.format));
    slot.rasteriser->start(pdf, QDir(FOptions.outputDir).filePath(stem), [format] { return format; });
}

void TBatchRunner::saved(TSlot &slot, const QStringList &files) {
    // The new files are in place: what an earlier run left for the entry goes.
    const QStringList earlier = FEarlier.take(slot.entry.index);
    for (const QString &file : earlier) {
        if (!files.contains(file))
            QFile::remove(file);
    }
    record(slot, u"ok"_s, files, QString());
}

void TBatchRunner::failed(TSlot &slot, const QString &status, const QString &error) {
    // A print still outstanding would answer for the next attempt: its page is set aside.
    if (slot.phase == TPhase::Saving)
        slot.engine->AbandonPrint();
    slot.timeout->stop();
    slot.delay->stop();
    // A part file the rasteriser still reads may go: what it opened stays readable.
    if (slot.rasteriser && slot.rasteriser->busy())
        slot.rasteriser->cancel();
    slot.part.discard();
    // A page that never finished may have a renderer that never yields
    // again: the next load, of a page of the same site, would share it.
    if (status == u"timeout"_s) {
        slot.engine->RenewPage();
        slot.loadsOnPage = 0;
    }
    if (!FStopping && slot.attempt < FOptions.retries) {
        ++slot.attempt;
        return begin(slot);
    }
    record(slot, status, {}, error);
}

void TBatchRunner::record(TSlot &slot, const QString &status, const QStringList &files,
                          const QString &error) {
    writeRow(slot, status, files, error);
    next(slot);
}

void TBatchRunner::writeRow(TSlot &slot, const QString &status, const QStringList &files,
                            const QString &error) {
    slot.timeout->stop();
    TReportRow row;
    row.index = slot.entry.index;
    row.address = slot.entry.address;
    row.finalAddress = slot.finalAddress;
    row.title = slot.title;
    row.status = status;
    row.httpStatus = slot.httpStatus;
    row.files = files;
    row.bytes = bytesOf(files);
    row.milliseconds = slot.clock.elapsed();
    row.error = error;
    // A capture of a page whose script was stopped is still the page as it showed; the row says so.
    if (status == u"ok"_s && !slot.note.isEmpty())
        row.error = error.isEmpty() ? slot.note : error + u"; "_s + slot.note;
    ++FDone;
    if (status != u"ok"_s)
        ++FFailures;
    if (FReport && FReportError.isEmpty())
        FReport->append(row, &FReportError);
    Q_EMIT entryEnded(row);
}

void TBatchRunner::finishIfIdle() {
    if (FFinished)
        return;
    for (const TSlot *slot : std::as_const(FSlots)) {
        if (slot->phase != TPhase::Idle && !(FStopping && slot->phase == TPhase::Starting))
            return;
        if (slot->rasteriser && slot->rasteriser->busy())
            return;
    }
    FFinished = true;
    Q_EMIT finished(FReportError);
}
