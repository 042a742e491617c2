#include "chromium/tscreencastview.h"

#include <QPainter>

TScreencastView::TScreencastView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScreencastView"));
    // Every pixel is the frame's: nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScreencastView::setFrame(const QImage &frame) {
    FFrame = frame;
    update();
}

void TScreencastView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (FFrame.isNull()) {
        painter.fillRect(rect(), palette().base());
        return;
    }
    // The page is laid out at the widget's size, so the frame is drawn
    // one to one; it is scaled only while a resize has not reached the page.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FFrame);
}
