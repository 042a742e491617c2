#include "engine/twebenginegrabber.h"

#include "encoders/imageencoders.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

TWebEngineGrabber::TWebEngineGrabber(TBrowserParts parts, TAnswer answer, QObject *parent)
    : QObject(parent), FParts(std::move(parts)), FAnswer(std::move(answer)) {}

void TWebEngineGrabber::answerDevTools(bool success, const QVariantMap &result) {
    // Answered from the event loop, as the engine's DevTools answer.
    QMetaObject::invokeMethod(
        this, [this, success, result] { FAnswer(success, result); }, Qt::QueuedConnection);
}

void TWebEngineGrabber::measure() {
    QWebEnginePage *page = currentPage();
    if (!page)
        return;
    // Asked of the page itself: the engine's own idea of the size lags behind a new page.
    page->runJavaScript(
        u"[document.documentElement.scrollWidth, Math.max(document.documentElement.scrollHeight,"
        " document.body ? document.body.scrollHeight : 0)]"_s,
        QWebEngineScript::ApplicationWorld, [this](const QVariant &size) {
            const QVariantList sides = size.toList();
            answerDevTools(true, {{u"cssContentSize"_s, QVariantMap{{u"x"_s, 0},
                                                                    {u"y"_s, 0},
                                                                    {u"width"_s, sides.value(0).toInt()},
                                                                    {u"height"_s, sides.value(1).toInt()}}}});
        });
}

void TWebEngineGrabber::capture(const QVariantMap &params) {
    if (!currentView() || !currentView()->isVisible())
        return answerDevTools(
            false,
            {{u"code"_s, -32000}, {u"message"_s, u"Unable to capture screenshot: the page is not shown"_s}});
    const bool beyond = params.value(u"captureBeyondViewport"_s).toBool();
    const QVariantMap clip = params.value(u"clip"_s).toMap();
    const auto shoot = [this, beyond, clip] {
        if (!beyond)
            return grabShown(u"true"_s,
                             [this](const QImage &shown, const QVariant &) { answerScreenshot(shown); });
        grabBeyondViewport(QSize(clip.value(u"width"_s, currentView()->width()).toInt(),
                                 clip.value(u"height"_s, currentPage()->contentsSize().height()).toInt()));
    };
    if (params.value(u"afterScrollToEnd"_s).toBool())
        return whenScrolledToEnd(shoot);
    shoot();
}

void TWebEngineGrabber::answerScreenshot(const QImage &picture) {
    // The program's own PNG encoder, the page images', which makes smaller
    // files faster than the toolkit's.
    QByteArray png;
    const bool encoded = !picture.isNull() && !picture.size().isEmpty() &&
                         EncodePageImage(picture.convertToFormat(QImage::Format_RGB32), u"PNG"_s,
                                         [&png](const QByteArray &bytes) {
                                             png += bytes;
                                             return true;
                                         })
                             .isEmpty();
    if (!encoded)
        return answerDevTools(false,
                              {{u"code"_s, -32000}, {u"message"_s, u"Unable to capture screenshot"_s}});
    answerDevTools(true, {{u"data"_s, QString::fromLatin1(png.toBase64())}});
}

// The scroll script moves the page down a step at a time until it is at its
// end, and stops on the step that gets there; a picture taken meanwhile would
// be scrolled away under it.
void TWebEngineGrabber::whenScrolledToEnd(std::function<void()> ready) {
    static const QString atEnd =
        u"!document.body || window.innerHeight + window.scrollY >= document.body.scrollHeight"_s;
    QElapsedTimer clock;
    clock.start();
    askUntil(atEnd, [clock, ready = std::move(ready)](const QVariant &done) {
        if (!done.toBool() && clock.elapsed() < kScrollEndLimitMs)
            return false;
        ready();
        return true;
    });
}

void TWebEngineGrabber::askUntil(const QString &script, std::function<bool(const QVariant &)> answered) {
    // Each question holds the next one alive only while it is pending.
    const auto ask = std::make_shared<std::function<void()>>();
    *ask = [this, script, answered = std::move(answered), again = std::weak_ptr(ask),
            page = QPointer<QWebEnginePage>(currentPage())] {
        if (!page || page != currentPage())
            return; // renewed or set aside meanwhile: the caller's time-out answers
        // In a world of its own, out of the page's scripts' reach.
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                            [this, answered, next = again.lock(), page](const QVariant &answer) {
                                if (page && page == currentPage() && !answered(answer))
                                    QTimer::singleShot(kGrabIntervalMs, page, [next] { (*next)(); });
                            });
    };
    (*ask)();
}

// The view is made as wide as asked for and as tall as the engine paints at
// once (it leaves the rest of a larger view blank), and the page is grabbed
// in parts, scrolled from its top to the height asked for; then the view
// gets its size back. A part is grabbed once the engine shows it (see
// grabPart) and grabs hold still (a page that never stops moving is taken as
// it is after a while).
void TWebEngineGrabber::grabBeyondViewport(const QSize &size) {
    // Even a picture the size of the view is taken from the top: the page
    // may have been scrolled.
    const QSize wanted = size.expandedTo(QSize(1, 1));
    auto whole = std::make_shared<QImage>(wanted, QImage::Format_RGB32);
    whole->fill(Qt::white);
    const int partHeight = qBound(1, kMostPaintedPixels / wanted.width(), wanted.height());
    const QSize before = currentHost()->size();
    currentHost()->resize(wanted.width(), partHeight);
    grabPart(whole, 0, before);
}

namespace {

// A colour a page is most unlikely to show at all the points looked at.
const QColor kVeil(1, 2, 3);

// How many of a grid of points over the picture show the veil, of how many:
// the engine paints a large view in tiles, so a frame may show it in part.
std::pair<int, int> veiledPoints(const QImage &picture) {
    int veiled = 0;
    int points = 0;
    for (int y = picture.height() / 32; y < picture.height(); y += qMax(1, picture.height() / 16)) {
        for (int x = picture.width() / 16; x < picture.width(); x += qMax(1, picture.width() / 8)) {
            ++points;
            veiled += picture.pixelColor(x, y) == kVeil;
        }
    }
    return {veiled, points};
}

// Only this page has the veil, so a frame that shows it anywhere is this
// page's (the engine repaints a large view in tiles, and may leave those it
// considers unchanged).
bool veilShown(const QImage &picture) {
    return veiledPoints(picture).first > 0;
}

bool unveiled(const QImage &picture) {
    return veiledPoints(picture).first == 0;
}

} // namespace

// The view may show an earlier frame for a while: the page before's, the
// page's own before a scroll or a resize, or none of the page yet. A frame
// that does not change looks settled, and time tells nothing on a busy
// machine. So the page is first veiled in one colour by a script in the page
// itself until a grab shows the veil: from then on the view shows this
// page's frames. The veil goes in the same task as the reveal script, so the
// first grabs without it show the page as revealed; the one taken is the
// first that holds still, or the last after a while for a page that never
// stops moving. A veil that never shows fails the screenshot.
void TWebEngineGrabber::grabShown(const QString &reveal, TShown shown) {
    const QString veil =
        u"(() => { const v = document.createElement('div'); v.id = 'glintpage-grab-veil';"
        " v.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647; pointer-events: none;"
        " background: rgb(%1, %2, %3)'; document.documentElement.appendChild(v); return true; })()"_s
            .arg(kVeil.red())
            .arg(kVeil.green())
            .arg(kVeil.blue());
    const QString unveil =
        u"(() => { const v = document.getElementById('glintpage-grab-veil'); if (v) v.remove();"
        " return %1; })()"_s.arg(reveal);
    const QPointer<QWebEnginePage> page(currentPage());
    page->runJavaScript(
        veil, QWebEngineScript::ApplicationWorld, [this, page, unveil, shown](const QVariant &) {
            if (!page || page != currentPage())
                return; // renewed or set aside meanwhile: the caller's time-out answers
            pollGrabs(kVeilLimitMs, veilShown, [this, page, unveil, shown](const QImage &, bool veiled) {
                if (!veiled)
                    return answerNotShown();
                page->runJavaScript(
                    unveil, QWebEngineScript::ApplicationWorld,
                    [this, page, shown](const QVariant &revealed) {
                        if (!page || page != currentPage())
                            return;
                        QImage last;
                        const QSize size = currentView()->size();
                        const auto still = [size, last](const QImage &now) mutable {
                            const bool same = now.size() == size && unveiled(now) && now == last;
                            last = now;
                            return same;
                        };
                        pollGrabs(kSettleLimitMs, still, [this, shown, revealed](const QImage &now, bool) {
                            // Still veiled after the settling time: wait on, within the veil's ceiling.
                            if (!unveiled(now))
                                return pollGrabs(kVeilLimitMs, unveiled,
                                                 [this, shown, revealed](const QImage &later, bool ok) {
                                                     if (!ok)
                                                         return answerNotShown();
                                                     shown(later, revealed);
                                                 });
                            shown(now, revealed);
                        });
                    });
            });
        });
}

void TWebEngineGrabber::answerNotShown() {
    answerDevTools(false, {{u"code"_s, -32000},
                           {u"message"_s,
                            u"Unable to capture screenshot: the view did not show the page within %1 s"_s.arg(
                                kVeilLimitMs / 1000)}});
}

// A part of a page taller than the view: scrolled to as the veil goes.
void TWebEngineGrabber::grabPart(const std::shared_ptr<QImage> &whole, int top, const QSize &before) {
    const QString scroll =
        u"(window.scrollTo({left: 0, top: %1, behavior: 'instant'}), window.scrollY)"_s.arg(top);
    grabShown(scroll, [this, whole, top, before](const QImage &now, const QVariant &y) {
        // The last part stops where the page does.
        const int at = y.toInt();
        QPainter(whole.get()).drawImage(QPoint(0, at), now);
        const int next = at + now.height();
        if (at >= top && next < whole->height())
            return grabPart(whole, next, before);
        currentHost()->resize(before);
        answerScreenshot(*whole);
    });
}

void TWebEngineGrabber::pollGrabs(int limitMs, std::function<bool(const QImage &)> accept,
                                  std::function<void(const QImage &, bool accepted)> done) {
    // The timer goes with the view, so the view outlives every grab, and a
    // page renewed or set aside meanwhile gives no answer (the caller's
    // time-out does): a renewed view is deleted with its timer, one set
    // aside lives on and is no longer the browser's.
    auto *poll = new QTimer(currentView());
    poll->setInterval(kGrabIntervalMs);
    QElapsedTimer clock;
    clock.start();
    const auto check = [this, poll, clock, limitMs, view = currentView(), accept = std::move(accept),
                        done = std::move(done)] {
        if (view != currentView()) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        const QImage now = view->grab().toImage();
        const bool accepted = accept(now);
        if (!accepted && clock.elapsed() < limitMs)
            return;
        poll->stop();
        poll->deleteLater();
        done(now, accepted);
    };
    connect(poll, &QTimer::timeout, this, check);
    poll->start();
    check();
}
