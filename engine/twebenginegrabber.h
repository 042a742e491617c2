#pragma once

#include "capture/pendinganswers.h"
#include "capture/tbrowserengine.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

class QImage;
class QRect;
class QSize;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

// The browser's screenshots and page measures (TBrowserEngine::CaptureScreenshot
// and MeasurePage): it grabs the view once the view is known to show the
// page's own frames (a veil the page itself shows first), and grabs a page
// taller than the view in parts. The browser's page and view may be renewed
// or set aside at any time; a grab of a page that is no longer the
// browser's is answered with that.
class TWebEngineGrabber : public QObject {
    Q_OBJECT
public:
    // The browser's current page, its view and the view's host widget.
    struct TBrowserParts {
        std::function<QWebEnginePage *()> page;
        std::function<QWebEngineView *()> view;
        std::function<QWidget *()> host;
    };
    using TAnswer = TBrowserEngine::TScreenshotCallback;

    TWebEngineGrabber(TBrowserParts parts, QObject *parent);

    // The page's content size, asked of the page.
    void measure(TBrowserEngine::TSizeCallback done);
    void capture(const TScreenshotRequest &request, TAnswer done);
    // The page's renderer went: what was asked of it is answered with why.
    void pageGone(const QString &why);

    // The view is grabbed this often. A veiled page whose veil the view has
    // not shown after kVeilLimitMs, a ceiling for a hang, fails the picture;
    // once unveiled, a view is grabbed until it holds still, at most for
    // kSettleLimitMs (a page that never stops moving is taken as it is).
    static constexpr int kGrabIntervalMs = 40;
    static constexpr int kVeilLimitMs = 30000;
    static constexpr int kSettleLimitMs = 5000;
    // A picture asked for after the scroll script waits this long at most
    // for the page to reach its end.
    static constexpr int kScrollEndLimitMs = 30000;
    // The engine paints a view of some eight million pixels at most.
    static constexpr int kMostPaintedPixels = 4'000'000;

private:
    QWebEnginePage *currentPage() const { return FParts.page(); }
    QWebEngineView *currentView() const { return FParts.view(); }
    QWidget *currentHost() const { return FParts.host(); }
    // Answers from the event loop, as every engine answers.
    void answer(TAnswer done, bool ok, const QByteArray &png, const QString &error);
    void answerScreenshot(const QImage &picture, TAnswer done);
    using TShown = std::function<void(const QImage &shown, const QVariant &revealed)>;
    // Veils the page, waits until the view shows the veil, runs reveal (a
    // script, whose answer is handed on) as the veil goes and hands shown the
    // view's settled grab; fails the screenshot (done) when the veil never
    // shows or the page goes meanwhile.
    void grabShown(const QString &reveal, TShown shown, TAnswer done);
    void answerNotShown(TAnswer done);
    void whenScrolledToEnd(std::function<void()> ready, TAnswer done);
    // Runs the script in the page every kGrabIntervalMs until answered takes
    // its answer (returns true); a page renewed or set aside meanwhile ends
    // it, and gone is told.
    void askUntil(const QString &script, std::function<bool(const QVariant &)> answered,
                  std::function<void()> gone);
    void grabBeyondViewport(const QRect &clip, TAnswer done);
    void grabPart(const std::shared_ptr<QImage> &whole, int top, const QSize &before, TAnswer done);
    // Grabs the view until accept takes a grab or limitMs have passed, then
    // hands done the last grab and whether it was taken; gone is told when
    // the view is renewed or set aside meanwhile.
    void pollGrabs(int limitMs, std::function<bool(const QImage &)> accept,
                   std::function<void(const QImage &, bool accepted)> done, std::function<void()> gone);

    TBrowserParts FParts;
    TPendingAnswers FCalls;
};
