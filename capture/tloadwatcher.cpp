/*
 * Turns the engine's stream of events into at most one outcome per watched load: loaded(),
 * servedPdf() or failed(), with timedOut() and pageGone() as notices that leave the watch open.
 * load() resets the state and opens the watch, the connected handlers gather title, address and
 * status, and finish() closes it. FWatching and FLoaded together decide which events still count.
 * useEngine() must have set an engine before the first load().
 */
#include "capture/tloadwatcher.h"

#include "capture/captureaddress.h"
#include "capture/pagesaving.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

TLoadWatcher::TLoadWatcher(QObject *parent) : QObject(parent), FClock(new QTimer(this)) {
    FClock->setSingleShot(true);
    FClock->setTimerType(Qt::PreciseTimer);
    connect(FClock, &QTimer::timeout, this, [this] {
        if (FWatching)
            Q_EMIT timedOut();
    });
}

void TLoadWatcher::useEngine(TBrowserEngine *engine) {
    if (engine == FEngine)
        return;
    if (FEngine)
        disconnect(FEngine, nullptr, this, nullptr);
    FEngine = engine;
    FEngineLoading = false;
    FWatching = false;
    FClock->stop();
    connect(engine, &TBrowserEngine::LoadingStateChange, this, &TLoadWatcher::loadingStateChange);
    connect(engine, &TBrowserEngine::LoadFailed, this, [this](const QString &error, int httpStatus) {
        // Only the load asked for counts: a page may navigate on its own later.
        if (FWatching && !FLoaded) {
            // Only kept here: a failed load still ends with LoadingStateChange(false), and
            // loadingStateChange() reports the reason then.
            FLoadError = LoadFailureReason(error, httpStatus);
            FHttpStatus = httpStatus;
        }
    });
    connect(engine, &TBrowserEngine::ResponseStatus, this, [this](int status) {
        if (FWatching && !FLoaded)
            FHttpStatus = status;
    });
    connect(engine, &TBrowserEngine::PageIsFile, this, &TLoadWatcher::pageIsFile, Qt::DirectConnection);
    connect(engine, &TBrowserEngine::ServedFileReady, this, &TLoadWatcher::servedFileReady);
    connect(engine, &TBrowserEngine::TitleChange, this, [this](const QString &title) { FTitle = title; });
    connect(engine, &TBrowserEngine::AddressChange, this, [this](const QString &address) {
        if (FWatching)
            FFinalAddress = address;
    });
    connect(engine, &TBrowserEngine::PageScriptStopped, this, [this](const QString &text) {
        if (FWatching)
            FNote = text;
    });
    connect(engine, &TBrowserEngine::RenderProcessGone, this, [this](const QString &reason) {
        if (FWatching)
            Q_EMIT pageGone(reason);
    });
}

void TLoadWatcher::setTimeout(int timeoutMs) {
    FClock->setInterval(timeoutMs);
}

int TLoadWatcher::timeout() const {
    return FClock->interval();
}

void TLoadWatcher::setServedFiles(bool offered, std::function<bool()> outputHasPages) {
    FOffered = offered;
    FOutputHasPages = std::move(outputHasPages);
}

void TLoadWatcher::load(const QString &address) {
    FWatching = true;
    FLoaded = false;
    FServedWanted = false;
    FAddress = address;
    FTitle.clear();
    FFinalAddress = address;
    FLoadError.clear();
    FNote.clear();
    FHttpStatus = 0;
    // The clock starts before any fresh page is made, so that work counts against the load's time.
    FClock->start();
    if (FEngineLoading)
        renewPage();
    FEngine->LoadURL(address);
}

void TLoadWatcher::renewPage() {
    FEngine->RenewPage();
    // What the page before was loading is not the next load's.
    FEngineLoading = false;
}

void TLoadWatcher::finish() {
    FWatching = false;
    FServedWanted = false;
    FClock->stop();
}

void TLoadWatcher::stopClock() {
    FClock->stop();
}

bool TLoadWatcher::clockRunning() const {
    return FClock->isActive();
}

void TLoadWatcher::fail(const QString &reason) {
    // Closed before the signal goes out, so a slot may call load() at once without finish() then
    // undoing it.
    finish();
    Q_EMIT failed(reason);
}

void TLoadWatcher::loadingStateChange(bool isLoading) {
    FEngineLoading = isLoading;
    // The end of a load only counts while its outcome is open: once loaded, a later navigation by
    // the page is ignored, and while a served file is being fetched servedFileReady() decides
    // instead.
    if (isLoading || !FWatching || FLoaded || FServedWanted)
        return;
    // Saved, the engine's error page would pass for the capture.
    if (!FLoadError.isEmpty())
        return fail(FLoadError);
    FLoaded = true;
    Q_EMIT loaded();
}

void TLoadWatcher::pageIsFile(const QString &mimeType, const QString &suggestedName, TServedFile *answer) {
    if (!FOffered || !FWatching || FLoaded)
        return;
    // A served PDF is the document asked for: kept as it is, or drawn page
    // by page; a screenshot or a page source cannot be made of it.
    *answer = AnswerServedFile(mimeType, FOutputHasPages && FOutputHasPages());
    // The engine fails a refused load itself, so the reason comes through LoadFailed, and
    // FServedWanted must stay false for loadingStateChange() to report it.
    if (*answer == TServedFile::Refuse)
        return;
    FServedWanted = true;
    // "doc.pdf" names "doc.pdf", not "doc.pdf.pdf".
    if (FTitle.isEmpty())
        FTitle = QFileInfo(suggestedName).completeBaseName();
}

void TLoadWatcher::servedFileReady(const QString &path, const QString &error) {
    // The flag is cleared in every case, so a second answer, or one that comes after finish(),
    // finds it false and is dropped.
    if (!std::exchange(FServedWanted, false) || !FWatching)
        return;
    if (!error.isEmpty())
        return fail(error);
    // Read now, since the file at path is only there until the handlers return.
    QByteArray bytes;
    if (const QString notPdf = ReadServedPdf(path, &bytes); !notPdf.isEmpty())
        return fail(notPdf);
    FLoaded = true;
    Q_EMIT servedPdf(bytes);
}
