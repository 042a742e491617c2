#include "batch/tbatchrunner.h"

#include "app/filedigest.h"
#include "capture/archiveentry.h"
#include "capture/captureaddress.h"
#include "capture/outputnaming.h"
#include "capture/pagescripts.h"
#include "capture/tbrowserengine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Loads a page serves before a fresh one takes its place.
constexpr int kLoadsPerPage = 25;
// Rows of lines that are no web addresses written in one turn of the event
// loop: a log given as the list would otherwise keep signals out for minutes.
constexpr int kRefusalsPerTurn = 64;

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

// A failed save as the report's error column says it.
QString reportText(const TSaveFailure &failure) {
    static const char *const what[] = {"PDF", "page images", "picture", "page source", "archive"};
    switch (failure.step) {
    case TSaveFailure::WorkFile:
        return u"no working file can be made in %1: %2"_s.arg(failure.target, failure.detail);
    case TSaveFailure::EmptyPicture:
        return u"the engine's picture of the page is empty"_s;
    case TSaveFailure::Place:
        return u"the %1 could not be put at %2: %3"_s.arg(QLatin1String(what[int(failure.kind)]),
                                                          failure.target, failure.detail);
    case TSaveFailure::Engine:
    case TSaveFailure::Raster:
    case TSaveFailure::NoElement:
        break;
    }
    return failure.detail;
}

} // namespace

TBatchRunner::TBatchRunner(const TBatchOptions &options, QList<TBrowserEngine *> engines,
                           TExchangeRecorder *recorder, QObject *parent)
    : QObject(parent), FOptions(options), FRecorder(recorder) {
    const bool paged = options.format == TBatchFormat::Pdf || imageFormatOf(options.format);
    for (TBrowserEngine *engine : engines) {
        auto *slot = new TSlot;
        slot->engine = engine;
        slot->watcher = new TLoadWatcher(this);
        slot->watcher->useEngine(engine);
        // An entry's time counts its save too.
        slot->watcher->setTimeout(int(std::lround(options.timeoutSeconds * 1000)));
        // A served PDF is the document the user listed: kept as it is, or
        // drawn page by page; a page-only format cannot have it.
        slot->watcher->setServedFiles(true, [paged] { return paged; });
        slot->saver = new TPageSaver(this);
        slot->saver->useEngine(engine);
        slot->preparation = new TPagePreparation(this);
        slot->preparation->useEngine(engine);
        slot->preparation->setOptions(options.capture);
        if (const QString refused = engine->SetCaptureOptions(options.capture); FRefusal.isEmpty())
            FRefusal = refused;
        if (const QString refused = engine->SetRecorder(recorder); FRefusal.isEmpty() && !refused.isEmpty())
            FRefusal = u"--archive: "_s + refused;
        if (options.capture.waitNetworkIdle && engine->RequestsInFlight() < 0 && FRefusal.isEmpty())
            FRefusal = u"--wait-until networkidle: this engine cannot tell when the network is idle"_s;
        slot->delay = new QTimer(this);
        slot->delay->setSingleShot(true);
        slot->delay->setInterval(int(std::lround(options.delaySeconds * 1000)));
        FSlots.append(slot);
        TSlot &s = *slot;
        engine->SetUnattended(true);
        connect(slot->delay, &QTimer::timeout, this, [this, &s] { save(s); });
        connect(engine, &TBrowserEngine::AfterCreated, this, [this, &s] {
            s.phase = TPhase::Idle;
            next(s);
        });
        connect(s.watcher, &TLoadWatcher::timedOut, this, [this, &s] {
            // A page that never got ready says what it was waited for.
            if (s.phase == TPhase::Preparing)
                return failed(s, u"timeout"_s, s.preparation->stillWaiting());
            if (s.phase == TPhase::Loading || s.phase == TPhase::Waiting || s.phase == TPhase::Saving)
                failed(s, u"timeout"_s,
                       u"the page did not finish within %1 s"_s.arg(FOptions.timeoutSeconds));
        });
        connect(s.preparation, &TPagePreparation::ready, this, [this, &s] {
            if (s.phase == TPhase::Preparing)
                prepared(s);
        });
        connect(s.preparation, &TPagePreparation::failed, this, [this, &s](const QString &reason) {
            if (s.phase == TPhase::Preparing)
                failed(s, u"failed"_s, reason);
        });
        connect(s.watcher, &TLoadWatcher::loaded, this, [this, &s] {
            if (s.phase == TPhase::Loading)
                loaded(s);
        });
        connect(s.watcher, &TLoadWatcher::failed, this, [this, &s](const QString &reason) {
            if (s.phase == TPhase::Loading)
                failed(s, u"failed"_s, reason);
        });
        connect(s.watcher, &TLoadWatcher::servedPdf, this, [this, &s](const QByteArray &pdf) {
            if (s.phase != TPhase::Loading)
                return;
            s.phase = TPhase::Saving;
            s.saver->saveServedPdf(saveRequest(s), pdf);
        });
        connect(s.watcher, &TLoadWatcher::pageGone, this, [this, &s](const QString &reason) {
            failed(s, u"failed"_s, u"the page's renderer %1"_s.arg(reason));
        });
        connect(s.saver, &TPageSaver::saved, this, [this, &s](const QStringList &files, const QString &note) {
            if (s.phase == TPhase::Saving)
                saved(s, files, note);
        });
        connect(s.saver, &TPageSaver::failed, this, [this, &s](const TSaveFailure &failure) {
            if (s.phase == TPhase::Saving)
                failed(s, u"failed"_s, reportText(failure));
        });
        connect(s.saver, &TPageSaver::unreadable, this, [this, &s](const QString &message, const QString &) {
            if (s.phase == TPhase::Saving)
                failed(s, u"failed"_s, message);
        });
        // Cut short by a stop: not recorded, a resumed run does it again.
        connect(s.saver, &TPageSaver::cancelled, this, [this, &s] {
            s.phase = TPhase::Idle;
            finishIfIdle();
        });
    }
}

TBatchRunner::~TBatchRunner() {
    // The recorder may go once the run has: no engine hands it anything after.
    for (TSlot *slot : std::as_const(FSlots))
        if (slot->engine)
            slot->engine->SetRecorder(nullptr);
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
        slot->delay->stop();
        // A document being drawn stops after its page; cancelled follows.
        if (slot->saver->makingImages()) {
            slot->saver->stopImages();
            continue;
        }
        slot->saver->cancel();
        slot->preparation->cancel();
        slot->watcher->finish();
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
        slot.watcher->renewPage();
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
        slot.begun = false;
        slot.attempt = 0;
        // An entry's time counts its retries too.
        slot.clock.start();
        if (!CaptureUrl(slot.entry.address).isEmpty())
            return begin(slot);
        writeRow(slot, u"failed"_s, {}, NotAWebAddress(slot.entry.address));
        ++refused;
    }
    finishIfIdle();
}

void TBatchRunner::begin(TSlot &slot) {
    slot.phase = TPhase::Loading;
    slot.begun = true;
    std::fill(std::begin(slot.steps), std::end(slot.steps), -1);
    mark(slot, 0);
    slot.loadedAt = QDateTime::currentDateTimeUtc();
    ++slot.loadsOnPage;
    slot.watcher->load(slot.entry.address);
}

void TBatchRunner::loaded(TSlot &slot) {
    mark(slot, 1);
    if (slot.preparation->needed()) {
        slot.phase = TPhase::Preparing;
        return slot.preparation->start(FOptions.timeoutSeconds);
    }
    prepared(slot);
}

void TBatchRunner::prepared(TSlot &slot) {
    mark(slot, 2);
    slot.phase = TPhase::Waiting;
    if (!FOptions.clickLinkText.isEmpty())
        slot.engine->ExecuteJavaScript(AutoClickScript(FOptions.clickLinkText));
    if (FOptions.scrollToEnd)
        slot.engine->ExecuteJavaScript(ScrollScript());
    slot.delay->start();
}

QString TBatchRunner::stemOf(const TSlot &slot) const {
    TNamingSettings naming;
    naming.custom = !FOptions.customName.isEmpty();
    naming.customName = FOptions.customName;
    return BatchStem(slot.entry.index, BaseName(naming, slot.watcher->title(), QDateTime::currentDateTime()));
}

TSaveRequest TBatchRunner::saveRequest(const TSlot &slot) const {
    TSaveRequest request;
    request.landscape = FOptions.landscape;
    request.printBackground = FOptions.printBackground;
    const auto target = [this, &slot](const QString &suffix) {
        return FitFileName(WithTrailingSeparator(FOptions.outputDir), stemOf(slot), suffix);
    };
    switch (FOptions.format) {
    case TBatchFormat::Pdf:
        request.kind = TSaveKind::Pdf;
        request.target = target(u".pdf"_s);
        break;
    case TBatchFormat::Html:
        request.kind = TSaveKind::Source;
        request.target = target(u".html"_s);
        break;
    case TBatchFormat::Mhtml:
        request.kind = TSaveKind::Archive;
        request.target = target(u".mhtml"_s);
        break;
    case TBatchFormat::Screenshot:
        request.kind = TSaveKind::Screenshot;
        request.target = target(u".png"_s);
        // The picture starts at the page's top: a page scrolled to its end
        // for its lazy content is scrolled back once it got there.
        if (FOptions.fullPage || FOptions.scrollToEnd)
            request.shot = {true, QRect(QPoint(0, 0), FOptions.viewport), FOptions.scrollToEnd};
        if (FOptions.fullPage)
            request.fullPageWidth = FOptions.viewport.width();
        request.selector = FOptions.capture.selector;
        request.padding = FOptions.capture.padding;
        break;
    default: {
        request.kind = TSaveKind::PageImages;
        request.imageStem = QDir(FOptions.outputDir).filePath(stemOf(slot));
        request.imageFormat = [format = QString::fromLatin1(imageFormatOf(FOptions.format))] {
            return format;
        };
        break;
    }
    }
    return request;
}

void TBatchRunner::save(TSlot &slot) {
    mark(slot, 3);
    slot.phase = TPhase::Saving;
    QDir().mkpath(FOptions.outputDir);
    slot.saver->save(saveRequest(slot));
}

void TBatchRunner::saved(TSlot &slot, const QStringList &files, const QString &note) {
    // The new files are in place: what an earlier run left for the entry goes.
    const QStringList earlier = FEarlier.take(slot.entry.index);
    for (const QString &file : earlier) {
        if (!files.contains(file))
            QFile::remove(file);
    }
    const QString shown = slot.watcher->finalAddress();
    KeepInArchive(FRecorder, slot.saver->kind(), shown.isEmpty() ? slot.entry.address : shown,
                  slot.watcher->title(), slot.loadedAt, files);
    record(slot, u"ok"_s, files, note);
}

void TBatchRunner::failed(TSlot &slot, const QString &status, const QString &error) {
    // A print still outstanding would answer for the next attempt: its page
    // is set aside; page images being drawn stop and are taken back.
    slot.saver->cancel();
    slot.preparation->cancel();
    slot.delay->stop();
    slot.watcher->finish();
    // A page that never finished may have a renderer that never yields
    // again: the next load, of a page of the same site, would share it.
    if (status == u"timeout"_s) {
        slot.watcher->renewPage();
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
    // A line that is no web address was never loaded: the page before, or a
    // blank one, in its place would pass for a capture.
    const bool loadedHere = slot.begun;
    slot.watcher->finish();
    TReportRow row;
    row.index = slot.entry.index;
    row.address = slot.entry.address;
    row.finalAddress = loadedHere ? slot.watcher->finalAddress() : QString();
    row.title = loadedHere ? slot.watcher->title() : QString();
    row.status = status;
    row.httpStatus = loadedHere ? slot.watcher->httpStatus() : 0;
    row.files = files;
    row.bytes = bytesOf(files);
    for (const QString &file : files)
        row.sha256.append(QString::fromLatin1(FileSha256(file)));
    row.milliseconds = slot.clock.elapsed();
    row.error = error;
    row.options = FOptions.capture.record();
    // A capture of a page whose script was stopped is still the page as it showed; the row says so.
    if (const QString note = slot.watcher->note(); status == u"ok"_s && !note.isEmpty())
        row.error = error.isEmpty() ? note : error + u"; "_s + note;
    ++FDone;
    if (status != u"ok"_s)
        ++FFailures;
    if (FReport && FReportError.isEmpty())
        FReport->append(row, &FReportError);
    if (slot.begun)
        Q_EMIT entryTraced(trace(slot));
    Q_EMIT entryEnded(row);
}

QString TBatchRunner::trace(const TSlot &slot) const {
    static const char *const names[] = {"load", "ready", "delay", "save"};
    const qint64 end = slot.clock.elapsed();
    QStringList steps;
    for (int i = 0; i < 4; ++i) {
        if (slot.steps[i] < 0)
            continue;
        qint64 next = end;
        for (int j = i + 1; j < 4; ++j) {
            if (slot.steps[j] >= 0) {
                next = slot.steps[j];
                break;
            }
        }
        steps.append(u"%1 %2 ms"_s.arg(QLatin1String(names[i])).arg(next - slot.steps[i]));
    }
    // Time before the last attempt's load: the attempts before it.
    const QString before = slot.steps[0] > 0 ? u", earlier attempts %1 ms"_s.arg(slot.steps[0]) : QString();
    return u"trace %1: %2%3"_s.arg(slot.entry.index, 6, 10, QChar(u'0')).arg(steps.join(u", "_s), before);
}

void TBatchRunner::finishIfIdle() {
    if (FFinished)
        return;
    for (const TSlot *slot : std::as_const(FSlots)) {
        if (slot->phase != TPhase::Idle && !(FStopping && slot->phase == TPhase::Starting))
            return;
        if (slot->saver->makingImages())
            return;
    }
    FFinished = true;
    Q_EMIT finished(FReportError);
}
