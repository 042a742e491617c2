/*
 * Plays a browser by noting what it is asked and queuing the answers as zero-delay timers, so they
 * arrive after the call has returned. Close is the exception: it is emitted within the call,
 * because a listener may change the action. A plain child widget stands for the browser, and its
 * destruction, however caused, leads to BeforeClose. Files are written within the call and just
 * the report of the result is delayed. The timers are bound to the engine, so answers still queued
 * when it is destroyed are dropped.
 */
#include "tfakeengine.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

bool TFakeEngine::CreateBrowser(QWidget *host) {
    ++createCalls;
    if (refuseCreateCount > 0) {
        --refuseCreateCount;
        return false;
    }
    FView = new QWidget(host);
    FBrowserId = 1;
    connect(FView, &QObject::destroyed, this, [this] {
        // The id is cleared at once but BeforeClose comes a pass later, so the closing browser's
        // id is copied first.
        const int id = FBrowserId;
        FBrowserId = 0;
        QTimer::singleShot(0, this, [this, id] { Q_EMIT BeforeClose(id); });
    });
    QTimer::singleShot(0, this, [this] { Q_EMIT AfterCreated(1); });
    return true;
}

void TFakeEngine::CloseAllBrowsers() {
    ++closeAllCalls;
    if (!FView)
        return;
    // The pointer leads to a local, so a listener has to set it during the emission. Deletion is
    // deferred, and until it happens a second call emits Close again.
    TCloseBrowserAction action = TCloseBrowserAction::Close;
    Q_EMIT Close(FBrowserId, &action);
    if (action == TCloseBrowserAction::Close)
        FView->deleteLater();
}

void TFakeEngine::LoadURL(const QString &address) {
    // Without a browser the real engine does nothing at all.
    if (!FView)
        return;
    loads.append(address);
    // The knobs are read when this runs, not when LoadURL is called, so a change made in between
    // still counts.
    QTimer::singleShot(0, this, [this, address] {
        Q_EMIT LoadingStateChange(true);
        Q_EMIT AddressChange(address);
        Q_EMIT LoadingProgressChange(0.5);
        // As the real engine: the address stands as the title until the page names one.
        Q_EMIT TitleChange(address);
        // The page as if served: its title in a document of its own.
        if (recorder) {
            TExchange exchange;
            exchange.url = address;
            exchange.status = 200;
            exchange.responseHeaders = {{"Content-Type", "text/html"}};
            exchange.time = QDateTime::currentDateTimeUtc();
            const int handle = recorder->open(exchange);
            recorder->append(handle, "<title>" + titles.value(address, address).toUtf8() + "</title>");
            recorder->close(handle, TBodyEnd::Whole);
        }
        if (titles.contains(address) && titles.value(address) != address)
            Q_EMIT TitleChange(titles.value(address));
        // The failure comes before the end of loading, so a listener already knows of it when
        // LoadingStateChange(false) arrives.
        if (failedLoads.contains(address))
            Q_EMIT LoadFailed(failedLoads.value(address).first, failedLoads.value(address).second);
        if (!neverFinishLoading.contains(address))
            Q_EMIT LoadingStateChange(false);
    });
}

void TFakeEngine::SetPdfPrintOptions(bool landscape, bool printBackground) {
    FLandscape = landscape;
    FBackground = printBackground;
}

void TFakeEngine::PrintToPDF(const QString &path) {
    if (!FView) {
        QTimer::singleShot(0, this, [this] { Q_EMIT PdfPrintFinished(false, u"there is no browser"_s); });
        return;
    }
    // The refused print is not entered in prints, and the flag stays up for the first one.
    if (FPrinting) {
        QTimer::singleShot(
            0, this, [this] { Q_EMIT PdfPrintFinished(false, u"another print is still outstanding"_s); });
        return;
    }
    prints.append(path);
    printOptions.append(u"%1,%2"_s.arg(FLandscape).arg(FBackground));
    FPrinting = true;
    if (printNeverAnswers)
        return;
    bool ok = !printFails;
    if (ok && pdfPages > 0) {
        QPdfWriter writer(path);
        // At 72 dots per inch one unit is one point, so the square measures 100 points. The
        // painter opens the first page itself: three pages take two newPage() calls.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int i = 0; i < pdfPages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.fillRect(QRect(10, 10, 100, 100), Qt::blue);
        }
        ok = painter.end();
    } else if (ok) {
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4 fake\n") > 0;
    }
    QTimer::singleShot(0, this, [this, ok] {
        // Nothing is emitted when AbandonPrint has lowered the flag and no later print has raised
        // it. It goes down before the signal so that a slot can start the next print at once.
        if (!std::exchange(FPrinting, false))
            return;
        Q_EMIT PdfPrintFinished(ok, ok ? QString() : u"the fake engine was told to fail"_s);
    });
}

void TFakeEngine::AbandonPrint() {
    ++abandonedPrints;
    FPrinting = false;
}

void TFakeEngine::CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) {
    if (!FView)
        return QTimer::singleShot(0, this, [done] { done(false, {}, u"there is no browser"_s); });
    ++devToolsCalls;
    screenshots.append(request);
    // The answer is copied at the call, so changing the knobs afterwards affects later screenshots
    // only.
    QTimer::singleShot(0, this, [done, ok = screenshotOk, png = screenshotPng, error = screenshotError] {
        done(ok, ok ? png : QByteArray(), ok ? QString() : error);
    });
}

void TFakeEngine::MeasurePage(TSizeCallback done) {
    if (!FView)
        return QTimer::singleShot(0, this, [done] { done({}, u"there is no browser"_s); });
    ++devToolsCalls;
    QTimer::singleShot(0, this, [done, size = pageSize] { done(size, QString()); });
}

void TFakeEngine::GetSource(TSourceCallback callback) {
    const QString why = FView ? sourceError : u"there is no browser"_s;
    QTimer::singleShot(0, this, [callback, error = why] {
        callback(error.isEmpty() ? u"<html></html>"_s : QString(), error);
    });
}

void TFakeEngine::Evaluate(const QString &expression, TValueCallback done) {
    evaluations.append(expression);
    QTimer::singleShot(
        0, this, [done, value = evaluateAnswer, error = FView ? evaluateError : u"there is no browser"_s] {
            done(error.isEmpty() ? value : QVariant(), error);
        });
}

QString TFakeEngine::SetRecorder(TExchangeRecorder *given) {
    if (!records)
        return TBrowserEngine::SetRecorder(given);
    // The pointer is kept without ownership: queued loads write to it, so the recorder has to
    // outlive them or be replaced first.
    recorder = given;
    return {};
}

QString TFakeEngine::SetCaptureOptions(const TCaptureOptions &options) {
    optionsSet.append(options);
    return optionsRefused;
}

void TFakeEngine::SaveArchive(const QString &path) {
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write("MIME-Version: 1.0\r\n") > 0;
    QTimer::singleShot(0, this, [this, ok] { Q_EMIT ArchiveSaved(ok ? QString() : u"cannot write"_s); });
}
