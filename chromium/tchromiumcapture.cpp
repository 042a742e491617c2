/*
 * Turns requests about the shown page into DevTools commands and hands back their results. A
 * request first makes sure there is a page, then registers with FOps how it is to fail and keeps
 * the number it gets. That number travels through the callbacks, and a result is delivered only if
 * FOps still holds it, so a reply that arrives after pageGone is dropped. A print takes several
 * steps, from printSettled through readStream to finishPrint, and FPrintOp marks it as the current
 * one meanwhile.
 */
#include "chromium/tchromiumcapture.h"

#include "app/partfile.h"
#include "capture/pdfinfo.h"
#include "chromium/devtoolsconnection.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// How often, and how long at most, a picture asked for after the scroll
// script waits for the page to reach its end.
constexpr int kScrollPollMs = 40;
// 30000 / 40 makes 750 tries. Only the pauses are counted: the time the page takes to answer each
// question comes on top.
constexpr int kScrollTries = 30000 / kScrollPollMs;

const QString kNoPage = u"there is no browser"_s;

} // namespace

TChromiumCapture::TChromiumCapture(TPage *page, QObject *parent) : QObject(parent), FPage(page) {}

// Queued, so the answer runs from the event loop after the request has returned to its caller, and
// is dropped if this object is destroyed first.
void TChromiumCapture::later(std::function<void()> answer) {
    QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
}

void TChromiumCapture::pageGone(const QString &why) {
    // Cleared before the failures are told, so printing() is already false for whoever hears of
    // them, and the steps of the old print no longer match.
    FPrintOp = 0;
    FOps.failAll(this, why);
}

// Read only when the page has settled, in printSettled: a change made between print() and that
// moment still applies to the waiting print.
void TChromiumCapture::setPrintOptions(bool landscape, bool printBackground) {
    FLandscape = landscape;
    FPrintBackground = printBackground;
}

void TChromiumCapture::setPageSetup(const TCaptureOptions &options) {
    FSetup = options;
}

void TChromiumCapture::value(const QString &expression, TBrowserEngine::TValueCallback done) {
    if (!FPage->hasPage())
        return later([done] { done({}, kNoPage); });
    // The same callback serves both ends: this one if the page goes first, the one below if the
    // page replies. FOps.end decides which of them counts.
    const int op = FOps.begin([done](const QString &why) { done({}, why); });
    FPage->evaluate(expression, [this, op, done](const QJsonValue &result, const QString &error) {
        if (FOps.end(op))
            done(result.toVariant(), error);
    });
}

void TChromiumCapture::print(const QString &path) {
    if (!FPage->hasPage())
        return later([this] { Q_EMIT printFinished(false, kNoPage); });
    // The refusal comes through the same signal as a print's own end, but FPrintOp stays as it is,
    // so the outstanding print goes on.
    if (FPrintOp != 0)
        return later([this] { Q_EMIT printFinished(false, u"another print is still outstanding"_s); });
    const int op = FOps.begin([this](const QString &why) { Q_EMIT printFinished(false, why); });
    // Set before whenSettled, so that printSettled finds its number current however soon it is
    // run.
    FPrintOp = op;
    FPage->whenSettled([this, path, op] { printSettled(path, op); });
}

void TChromiumCapture::printSettled(const QString &path, int op) {
    // The print was abandoned, or the page went, while this waited for the page to settle.
    if (op != FPrintOp)
        return;
    // US Letter with margins of 0.4 in unless set up otherwise, as the
    // embedded engine prints; the document is tagged for screen readers, and
    // read back as a stream.
    QJsonObject params{{u"landscape"_s, FLandscape},
                       {u"printBackground"_s, FPrintBackground},
                       {u"paperWidth"_s, FSetup.paper.width()},
                       {u"paperHeight"_s, FSetup.paper.height()},
                       {u"marginTop"_s, FSetup.margins.top()},
                       {u"marginBottom"_s, FSetup.margins.bottom()},
                       {u"marginLeft"_s, FSetup.margins.left()},
                       {u"marginRight"_s, FSetup.margins.right()},
                       {u"scale"_s, FSetup.scale},
                       {u"preferCSSPageSize"_s, FSetup.cssPageSize},
                       {u"generateTaggedPDF"_s, true},
                       {u"transferMode"_s, u"ReturnAsStream"_s}};
    // Left out when empty, which prints all pages.
    if (!FSetup.pageRanges.isEmpty())
        params.insert(u"pageRanges"_s, FSetup.pageRanges);
    if (!FSetup.headerHtml.isEmpty() || !FSetup.footerHtml.isEmpty()) {
        params.insert(u"displayHeaderFooter"_s, true);
        // One not given stays empty, rather than Chromium's own.
        params.insert(u"headerTemplate"_s,
                      FSetup.headerHtml.isEmpty() ? u"<span></span>"_s : FSetup.headerHtml);
        params.insert(u"footerTemplate"_s,
                      FSetup.footerHtml.isEmpty() ? u"<span></span>"_s : FSetup.footerHtml);
    }
    FPage->command(
        u"Page.printToPDF"_s, params,
        [this, path, op](const QJsonObject &result, const QString &error) {
            if (!error.isEmpty())
                return finishPrint(op, false, error);
            readStream(result.value(u"stream"_s).toString(), path, {}, op);
        },
        TDevToolsConnection::kLongDeadlineMs);
}

// Reads the stream one piece at a time: each reply adds its piece to pdf and asks for the next,
// until one is marked as the last. No offset is sent, so a read continues where the one before it
// ended; the reads must therefore follow one another. At 1 << 20 = 1048576 bytes at most per read,
// a PDF of 2.5 MiB takes at least three.
void TChromiumCapture::readStream(const QString &handle, const QString &path, QByteArray pdf, int op) {
    if (op != FPrintOp)
        return;
    FPage->command(
        u"IO.read"_s, {{u"handle"_s, handle}, {u"size"_s, 1 << 20}},
        [this, handle, path, pdf = std::move(pdf), op](const QJsonObject &chunk,
                                                       const QString &error) mutable {
            if (!error.isEmpty())
                return finishPrint(op, false, error);
            const QString data = chunk.value(u"data"_s).toString();
            // Added before eof is looked at, since the last piece may carry data too.
            pdf += chunk.value(u"base64Encoded"_s).toBool() ? QByteArray::fromBase64(data.toLatin1())
                                                            : data.toUtf8();
            if (!chunk.value(u"eof"_s).toBool())
                return readStream(handle, path, std::move(pdf), op);
            // Chromium keeps the stream until it is closed; nothing here waits for the reply.
            FPage->command(u"IO.close"_s, {{u"handle"_s, handle}}, {}, TDevToolsConnection::kDeadlineMs);
            const QString creator =
                QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
            // An empty text means success. The file is written only now that the whole PDF is in
            // memory, so a read that fails midway leaves whatever is at path untouched.
            const QString written = pdf.isEmpty()
                                        ? u"the browser engine produced no PDF"_s
                                        : WriteFileInPlace(path, WithPdfInfo(pdf, FPage->title(), creator));
            finishPrint(op, written.isEmpty(), written);
        },
        TDevToolsConnection::kDeadlineMs);
}

void TChromiumCapture::finishPrint(int op, bool ok, const QString &error) {
    if (op != FPrintOp || !FOps.end(op))
        return;
    // Cleared before the signal, so a slot connected to printFinished can start the next print at
    // once.
    FPrintOp = 0;
    Q_EMIT printFinished(ok, error);
}

// Ends the print without a printFinished. Chromium is not told to stop; the replies still to come
// fail their check against FPrintOp.
void TChromiumCapture::abandonPrint() {
    // Its answer, should it come, is for no one.
    FOps.end(FPrintOp);
    FPrintOp = 0;
}

void TChromiumCapture::screenshot(const TScreenshotRequest &request,
                                  TBrowserEngine::TScreenshotCallback done) {
    if (!FPage->hasPage())
        return later([done] { done(false, {}, kNoPage); });
    const int op = FOps.begin([done](const QString &why) { done(false, {}, why); });
    shoot(request, op, std::move(done), 0);
}

// The scroll script moves the page down a step at a time; a picture taken
// meanwhile would be scrolled away under it.
void TChromiumCapture::shoot(const TScreenshotRequest &request, int op,
                             TBrowserEngine::TScreenshotCallback done, int tries) {
    // Asks, waits and asks again until the end is reached, then calls itself with tries at
    // kScrollTries to get past this branch. When the tries run out the picture is taken all the
    // same, wherever the page then is.
    if (request.afterScrollToEnd && tries < kScrollTries) {
        // With a window 800 high scrolled to 1200, a body of 2000 is at its end: 800 + 1200 >=
        // 2000. A document without a body has nothing to scroll and counts as there.
        FPage->evaluate(
            u"!document.body || window.innerHeight + window.scrollY >= document.body.scrollHeight"_s,
            [this, request, op, done, tries](const QJsonValue &atEnd, const QString &) {
                // Only asks whether the request is still open, as it must stay so until the
                // picture arrives. The timer below asks again, because the page can go during the
                // pause.
                if (!FOps.waiting(op))
                    return;
                if (atEnd.toBool())
                    return shoot(request, op, done, kScrollTries);
                QTimer::singleShot(kScrollPollMs, this, [this, request, op, done, tries] {
                    if (FOps.waiting(op))
                        shoot(request, op, done, tries + 1);
                });
            });
        return;
    }
    QJsonObject params;
    // The clip may reach below the visible part, which needs captureBeyondViewport. Without
    // fromTop no parameters are sent and the picture is of the viewport as it stands.
    if (request.fromTop) {
        params.insert(u"captureBeyondViewport"_s, true);
        params.insert(u"clip"_s, QJsonObject{{u"x"_s, request.clip.x()},
                                             {u"y"_s, request.clip.y()},
                                             {u"width"_s, request.clip.width()},
                                             {u"height"_s, request.clip.height()},
                                             {u"scale"_s, 1}});
    }
    FPage->whenSettled([this, params, op, done] {
        FPage->command(
            u"Page.captureScreenshot"_s, params,
            [this, op, done](const QJsonObject &result, const QString &error) {
                if (!FOps.end(op))
                    return;
                if (!error.isEmpty())
                    return done(false, {}, error);
                done(true, QByteArray::fromBase64(result.value(u"data"_s).toString().toLatin1()), QString());
            },
            TDevToolsConnection::kLongDeadlineMs);
    });
}

void TChromiumCapture::measure(TBrowserEngine::TSizeCallback done) {
    if (!FPage->hasPage())
        return later([done] { done({}, kNoPage); });
    const int op = FOps.begin([done](const QString &why) { done({}, why); });
    FPage->whenSettled([this, op, done] {
        FPage->command(
            u"Page.getLayoutMetrics"_s, {},
            [this, op, done](const QJsonObject &result, const QString &error) {
                if (!FOps.end(op))
                    return;
                const QJsonObject size = result.value(u"cssContentSize"_s).toObject();
                // Rounded up so that no part of a pixel is cut off: a width of 1023.2 gives 1024.
                // A size missing from the reply reads as 0 by 0.
                done(QSize(int(std::ceil(size.value(u"width"_s).toDouble())),
                           int(std::ceil(size.value(u"height"_s).toDouble()))),
                     error);
            },
            TDevToolsConnection::kDeadlineMs);
    });
}

void TChromiumCapture::source(TBrowserEngine::TSourceCallback done) {
    if (!FPage->hasPage())
        return later([done] { done({}, kNoPage); });
    const int op = FOps.begin([done](const QString &why) { done({}, why); });
    FPage->whenSettled([this, op, done] {
        // outerHTML does not include the doctype, so it is serialised separately and put in front.
        // Either may be missing from a document and then adds an empty string.
        FPage->evaluate(
            u"(document.doctype ? new XMLSerializer().serializeToString(document.doctype) : '') + "
            "(document.documentElement ? document.documentElement.outerHTML : '')"_s,
            [this, op, done](const QJsonValue &source, const QString &error) {
                if (FOps.end(op))
                    done(source.toString(), error);
            });
    });
}

void TChromiumCapture::archive(const QString &path) {
    if (!FPage->hasPage())
        return later([this] { Q_EMIT archiveSaved(kNoPage); });
    const int op = FOps.begin([this](const QString &why) { Q_EMIT archiveSaved(why); });
    FPage->whenSettled([this, path, op] {
        FPage->command(
            u"Page.captureSnapshot"_s, {{u"format"_s, u"mhtml"_s}},
            [this, path, op](const QJsonObject &result, const QString &error) {
                if (!FOps.end(op))
                    return;
                // archiveSaved carries an error text, empty when the file was written; a failed
                // capture never touches the file.
                Q_EMIT archiveSaved(error.isEmpty()
                                        ? WriteFileInPlace(path, result.value(u"data"_s).toString().toUtf8())
                                        : error);
            },
            TDevToolsConnection::kLongDeadlineMs);
    });
}
