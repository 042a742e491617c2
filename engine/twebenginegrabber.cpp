#include "engine/twebenginegrabber.h"

#include <QBuffer>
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
        whenPainted([this, beyond, clip] {
            if (!beyond)
                return answerScreenshot(currentView()->grab().toImage());
            grabBeyondViewport(
                QSize(clip.value(u"width"_s, currentView()->width()).toInt(),
                      clip.value(u"height"_s, currentPage()->contentsSize().height()).toInt()));
        });
    };
    if (params.value(u"afterScrollToEnd"_s).toBool())
        return whenScrolledToEnd(shoot);
    shoot();
}

void TWebEngineGrabber::answerScreenshot(const QImage &picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || picture.size().isEmpty() || !picture.save(&buffer, "PNG"))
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

// The engine shows the last page until the new one has painted, and shows a
// new page a little after the page has painted (half a second after, for a
// page without text or pictures); what the view showed meanwhile, even a
// changing picture, belongs to the page before. The page's own paint timing
// says when it painted: from then on, the first change of the view is the
// page, and a view that does not change is taken once the engine has surely
// shown it. A page that never paints (a blank one) is taken after
// kNewFrameLimitMs.
void TWebEngineGrabber::whenPainted(std::function<void()> ready) {
    static const QString script =
        u"(() => {"
        " const paints = performance.getEntriesByType('paint');"
        " const first = paints.find(e => e.name == 'first-paint');"
        " const contentful = paints.find(e => e.name == 'first-contentful-paint');"
        " if (contentful) return [contentful.startTime + %1 - performance.now(), true];"
        " if (first) return [first.startTime + %2 - performance.now(), false];"
        " return null; })()"_s.arg(kShownAfterContentfulPaintMs)
            .arg(kShownAfterPaintMs);
    QElapsedTimer clock;
    clock.start();
    askUntil(script, [this, clock, ready = std::move(ready),
                      page = QPointer<QWebEnginePage>(currentPage())](const QVariant &wait) {
        if (wait.isNull() && clock.elapsed() < kNewFrameLimitMs)
            return false;
        const QVariantList answer = wait.toList();
        const int ms = qBound(0, answer.value(0).toInt(), kShownAfterPaintMs);
        // A page with content is shown as soon as the view changes; one
        // without is held back for a while, so only time tells.
        if (answer.value(1).toBool()) {
            const QImage shown = currentView()->grab().toImage();
            pollGrabs(
                ms, [shown](const QImage &now) { return now != shown; },
                [ready](const QImage &) { ready(); });
            return true;
        }
        QTimer::singleShot(ms, page, [this, ready, page] {
            if (page && page == currentPage())
                ready();
        });
        return true;
    });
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

bool wholyVeiled(const QImage &picture) {
    const auto [veiled, points] = veiledPoints(picture);
    return points > 0 && veiled == points;
}

bool unveiled(const QImage &picture) {
    return veiledPoints(picture).first == 0;
}

} // namespace

// The engine may show an earlier frame for a while after a scroll or a
// resize, and a frame that does not change looks settled, so the view is
// first veiled in one colour until a grab shows the veil; the veil goes in
// the same task as the scroll, so the first grab without it shows the part.
void TWebEngineGrabber::grabPart(const std::shared_ptr<QImage> &whole, int top, const QSize &before) {
    const QString veil =
        u"(() => { const v = document.createElement('div'); v.id = 'glintpage-grab-veil';"
        " v.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647; pointer-events: none;"
        " background: rgb(%1, %2, %3)'; document.documentElement.appendChild(v); return true; })()"_s
            .arg(kVeil.red())
            .arg(kVeil.green())
            .arg(kVeil.blue());
    const QString scroll =
        u"(() => { const v = document.getElementById('glintpage-grab-veil'); if (v) v.remove();"
        " window.scrollTo({left: 0, top: %1, behavior: 'instant'}); return window.scrollY; })()"_s.arg(top);
    const QPointer<QWebEnginePage> page(currentPage());
    currentPage()->runJavaScript(
        veil, QWebEngineScript::ApplicationWorld, [this, whole, top, before, page, scroll](const QVariant &) {
            if (!page || page != currentPage())
                return; // renewed or set aside meanwhile: the caller's time-out answers
            pollGrabs(kSettleLimitMs, wholyVeiled, [this, whole, top, before, page, scroll](const QImage &) {
                page->runJavaScript(scroll, QWebEngineScript::ApplicationWorld,
                                    [this, whole, top, before, page](const QVariant &y) {
                                        if (!page || page != currentPage())
                                            return;
                                        // The last part stops where the page does.
                                        const int at = y.toInt();
                                        QImage last;
                                        const QSize part = currentView()->size();
                                        const auto shown = [part, last](const QImage &now) mutable {
                                            const bool still =
                                                now.size() == part && unveiled(now) && now == last;
                                            last = now;
                                            return still;
                                        };
                                        pollGrabs(kSettleLimitMs, shown,
                                                  [this, whole, top, at, before, part](const QImage &now) {
                                                      QPainter(whole.get()).drawImage(QPoint(0, at), now);
                                                      const int next = at + part.height();
                                                      if (at >= top && next < whole->height())
                                                          return grabPart(whole, next, before);
                                                      currentHost()->resize(before);
                                                      answerScreenshot(*whole);
                                                  });
                                    });
            });
        });
}

void TWebEngineGrabber::pollGrabs(int limitMs, std::function<bool(const QImage &)> accept,
                                  std::function<void(const QImage &)> done) {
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
        if (!accept(now) && clock.elapsed() < limitMs)
            return;
        poll->stop();
        poll->deleteLater();
        done(now);
    };
    connect(poll, &QTimer::timeout, this, check);
    poll->start();
    check();
}
