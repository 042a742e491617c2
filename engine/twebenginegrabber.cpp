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

namespace {

const QString kPageGone = u"Unable to capture screenshot: the page was replaced meanwhile"_s;

} // namespace

TWebEngineGrabber::TWebEngineGrabber(TBrowserParts parts, QObject *parent)
    : QObject(parent), FParts(std::move(parts)) {}

void TWebEngineGrabber::answer(TAnswer done, bool ok, const QByteArray &png, const QString &error) {
    QMetaObject::invokeMethod(
        this, [done = std::move(done), ok, png, error] { done(ok, png, error); }, Qt::QueuedConnection);
}

void TWebEngineGrabber::pageGone(const QString &why) {
    FCalls.failAll(this, why);
}

void TWebEngineGrabber::measure(TBrowserEngine::TSizeCallback done) {
    // Answered once, by the page or by its end.
    const int call = FCalls.begin([done](const QString &why) { done({}, why); });
    done = [this, call, done](const QSize &size, const QString &error) {
        if (FCalls.end(call))
            done(size, error);
    };
    QWebEnginePage *page = currentPage();
    if (!page) {
        QMetaObject::invokeMethod(
            this, [done] { done({}, u"there is no browser"_s); }, Qt::QueuedConnection);
        return;
    }
    // Asked of the page itself: the engine's own idea of the size lags behind a new page.
    page->runJavaScript(
        u"[document.documentElement.scrollWidth, Math.max(document.documentElement.scrollHeight,"
        " document.body ? document.body.scrollHeight : 0)]"_s,
        QWebEngineScript::ApplicationWorld, [done](const QVariant &size) {
            const QVariantList sides = size.toList();
            done(QSize(sides.value(0).toInt(), sides.value(1).toInt()), QString());
        });
}

void TWebEngineGrabber::capture(const TScreenshotRequest &request, TAnswer done) {
    // Answered once, by the grab or by the page's end.
    const int call = FCalls.begin([done](const QString &why) { done(false, {}, why); });
    done = [this, call, done](bool ok, const QByteArray &png, const QString &error) {
        if (FCalls.end(call))
            done(ok, png, error);
    };
    if (!currentView() || !currentView()->isVisible())
        return answer(std::move(done), false, {}, u"Unable to capture screenshot: the page is not shown"_s);
    const auto shoot = [this, request, done] {
        if (!request.fromTop)
            return grabShown(
                u"true"_s,
                [this, done](const QImage &shown, const QVariant &) { answerScreenshot(shown, done); }, done);
        grabBeyondViewport(request.clip, done);
    };
    if (request.afterScrollToEnd)
        return whenScrolledToEnd(shoot, done);
    shoot();
}

void TWebEngineGrabber::answerScreenshot(const QImage &picture, TAnswer done) {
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
        return answer(std::move(done), false, {}, u"Unable to capture screenshot"_s);
    answer(std::move(done), true, png, QString());
}

// The scroll script moves the page down a step at a time until it is at its
// end, and stops on the step that gets there; a picture taken meanwhile would
// be scrolled away under it.
void TWebEngineGrabber::whenScrolledToEnd(std::function<void()> ready, TAnswer done) {
    static const QString atEnd =
        u"!document.body || window.innerHeight + window.scrollY >= document.body.scrollHeight"_s;
    QElapsedTimer clock;
    clock.start();
    askUntil(
        atEnd,
        [clock, ready = std::move(ready)](const QVariant &there) {
            if (!there.toBool() && clock.elapsed() < kScrollEndLimitMs)
                return false;
            ready();
            return true;
        },
        [this, done] { answer(done, false, {}, kPageGone); });
}

void TWebEngineGrabber::askUntil(const QString &script, std::function<bool(const QVariant &)> answered,
                                 std::function<void()> gone) {
    // Each question holds the next one alive only while it is pending.
    const auto ask = std::make_shared<std::function<void()>>();
    *ask = [this, script, answered = std::move(answered), gone = std::move(gone), again = std::weak_ptr(ask),
            page = QPointer<QWebEnginePage>(currentPage())] {
        if (!page || page != currentPage())
            return gone(); // renewed or set aside meanwhile
        // In a world of its own, out of the page's scripts' reach.
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                            [this, answered, gone, next = again.lock(), page](const QVariant &reply) {
                                if (!page || page != currentPage())
                                    return gone();
                                if (!answered(reply))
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
void TWebEngineGrabber::grabBeyondViewport(const QRect &clip, TAnswer done) {
    // Even a picture the size of the view is taken from the top: the page
    // may have been scrolled. A part that does not start at the top is cut
    // from the picture down to its end.
    const QSize wanted = QSize(clip.right() + 1, clip.bottom() + 1).expandedTo(QSize(1, 1));
    done = [this, clip, done](bool ok, const QByteArray &png, const QString &error) {
        if (!ok || clip.topLeft() == QPoint(0, 0))
            return done(ok, png, error);
        QImage whole;
        if (!whole.loadFromData(png, "PNG"))
            return done(false, {}, u"Unable to capture screenshot"_s);
        answerScreenshot(whole.copy(clip), done);
    };
    auto whole = std::make_shared<QImage>(wanted, QImage::Format_RGB32);
    whole->fill(Qt::white);
    const int partHeight = qBound(1, kMostPaintedPixels / wanted.width(), wanted.height());
    const QSize before = currentHost()->size();
    currentHost()->resize(wanted.width(), partHeight);
    grabPart(whole, 0, before, std::move(done));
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
void TWebEngineGrabber::grabShown(const QString &reveal, TShown shown, TAnswer done) {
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
    const auto gone = [this, done] { answer(done, false, {}, kPageGone); };
    page->runJavaScript(
        veil, QWebEngineScript::ApplicationWorld, [this, page, unveil, shown, done, gone](const QVariant &) {
            if (!page || page != currentPage())
                return gone(); // renewed or set aside meanwhile
            pollGrabs(
                kVeilLimitMs, veilShown,
                [this, page, unveil, shown, done, gone](const QImage &, bool veiled) {
                    if (!veiled)
                        return answerNotShown(done);
                    page->runJavaScript(
                        unveil, QWebEngineScript::ApplicationWorld,
                        [this, page, shown, done, gone](const QVariant &revealed) {
                            if (!page || page != currentPage())
                                return gone();
                            QImage last;
                            const QSize size = currentView()->size();
                            const auto still = [size, last](const QImage &now) mutable {
                                const bool same = now.size() == size && unveiled(now) && now == last;
                                last = now;
                                return same;
                            };
                            pollGrabs(
                                kSettleLimitMs, still,
                                [this, shown, revealed, done, gone](const QImage &now, bool) {
                                    // Still veiled after the settling time: wait on, within the veil's
                                    // ceiling.
                                    if (!unveiled(now))
                                        return pollGrabs(
                                            kVeilLimitMs, unveiled,
                                            [this, shown, revealed, done](const QImage &later, bool ok) {
                                                if (!ok)
                                                    return answerNotShown(done);
                                                shown(later, revealed);
                                            },
                                            gone);
                                    shown(now, revealed);
                                },
                                gone);
                        });
                },
                gone);
        });
}

void TWebEngineGrabber::answerNotShown(TAnswer done) {
    answer(std::move(done), false, {},
           u"Unable to capture screenshot: the view did not show the page within %1 s"_s.arg(kVeilLimitMs /
                                                                                             1000));
}

// A part of a page taller than the view: scrolled to as the veil goes.
void TWebEngineGrabber::grabPart(const std::shared_ptr<QImage> &whole, int top, const QSize &before,
                                 TAnswer done) {
    const QString scroll =
        u"(window.scrollTo({left: 0, top: %1, behavior: 'instant'}), window.scrollY)"_s.arg(top);
    grabShown(
        scroll,
        [this, whole, top, before, done](const QImage &now, const QVariant &y) {
            // The last part stops where the page does.
            const int at = y.toInt();
            QPainter(whole.get()).drawImage(QPoint(0, at), now);
            const int next = at + now.height();
            if (at >= top && next < whole->height())
                return grabPart(whole, next, before, done);
            currentHost()->resize(before);
            answerScreenshot(*whole, done);
        },
        done);
}

void TWebEngineGrabber::pollGrabs(int limitMs, std::function<bool(const QImage &)> accept,
                                  std::function<void(const QImage &, bool accepted)> done,
                                  std::function<void()> gone) {
    // The timer goes with the view, so the view outlives every grab: a
    // renewed view is deleted with its timer (and gone is told as the timer
    // goes), one set aside lives on and is no longer the browser's.
    auto *poll = new QTimer(currentView());
    poll->setInterval(kGrabIntervalMs);
    QElapsedTimer clock;
    clock.start();
    // Told once, whether the view is set aside or deleted with the timer.
    const auto told = std::make_shared<bool>(false);
    connect(poll, &QObject::destroyed, this, [told, gone] {
        if (!std::exchange(*told, true))
            gone();
    });
    const auto check = [this, poll, clock, limitMs, told, view = currentView(), accept = std::move(accept),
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
        *told = true;
        done(now, accepted);
    };
    connect(poll, &QTimer::timeout, this, check);
    poll->start();
    check();
}
