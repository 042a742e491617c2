/*
 * Keeps a page laid out at its host's size and paints the page's frames into a view laid over the
 * host. attach supplies the host and show the page; from then on the host's resize, show and hide
 * events decide the layout size and whether the screencast runs. Host, view and page are held by
 * QPointer, as each can be destroyed elsewhere.
 */
#include "chromium/tchromiumscreencast.h"

#include "chromium/devtoolssession.h"
#include "chromium/tscreencastview.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

TChromiumScreencast::TChromiumScreencast(QObject *parent) : QObject(parent) {}

// The view is the host's child: if the host was destroyed first, FView is already null and the
// delete does nothing.
TChromiumScreencast::~TChromiumScreencast() {
    // The host stays, without this page's last frame.
    delete FView;
}

void TChromiumScreencast::attach(QWidget *host) {
    // A host without a size yet leaves FSize at its earlier value, 1280 by 800 at first.
    if (!host->size().isEmpty())
        FSize = host->size();
    FHost = host;
    FView = new TScreencastView(host);
    FView->setGeometry(host->rect());
    // Shown with the host: a child made after its parent was shown is not.
    FView->show();
    host->installEventFilter(this);
}

void TChromiumScreencast::show(TDevToolsSession *page) {
    FPage = page;
    // The new page has no screencast running, so update must not send it a stop.
    FCasting = false;
    if (!page)
        return;
    // An earlier page stays connected; the comparison with FPage drops its frames.
    connect(page, &TDevToolsSession::event, this,
            [this, page](const QString &method, const QJsonObject &params) {
                if (page == FPage && method == u"Page.screencastFrame"_s)
                    frame(params);
            });
    applySize();
    update();
}

// The scale factor goes out only here, so a new one takes effect at the next show or change of
// size.
void TChromiumScreencast::applySize() {
    if (!FPage)
        return;
    FPage->call(u"Emulation.setDeviceMetricsOverride"_s, {{u"width"_s, FSize.width()},
                                                          {u"height"_s, FSize.height()},
                                                          {u"deviceScaleFactor"_s, FScaleFactor},
                                                          {u"mobile"_s, false}});
}

void TChromiumScreencast::update() {
    if (!FPage)
        return;
    const bool now = seen();
    // A running screencast is stopped even if it is to go on, so that the start below brings in
    // the new maximum size.
    if (FCasting)
        FPage->call(u"Page.stopScreencast"_s);
    FCasting = now;
    if (now)
        FPage->call(u"Page.startScreencast"_s, {{u"format"_s, u"jpeg"_s},
                                                {u"quality"_s, 90},
                                                {u"maxWidth"_s, FSize.width()},
                                                {u"maxHeight"_s, FSize.height()}});
}

bool TChromiumScreencast::seen() const {
    // Frames cost Chromium an encoding each: none where nobody can see them
    // (a hidden host, a window on no screen).
    return FHost && FHost->isVisible() && QGuiApplication::platformName() != u"offscreen"_s;
}

void TChromiumScreencast::frame(const QJsonObject &params) {
    // Chromium sends the next frame only once this one is acknowledged.
    FPage->call(u"Page.screencastFrameAck"_s, {{u"sessionId"_s, params.value(u"sessionId"_s)}});
    QImage image;
    // A picture that cannot be decoded leaves the last frame standing.
    if (FView && image.loadFromData(QByteArray::fromBase64(params.value(u"data"_s).toString().toLatin1())))
        FView->setFrame(image);
}

bool TChromiumScreencast::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FHost) {
        switch (event->type()) {
        case QEvent::Resize:
            if (FView)
                FView->setGeometry(FHost->rect());
            // The view follows each resize, but the page is laid out again only for a new size
            // that is not empty.
            if (!FHost->size().isEmpty() && FHost->size() != FSize) {
                FSize = FHost->size();
                applySize();
                update();
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (FCasting != seen())
                update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
