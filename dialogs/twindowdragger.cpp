/*
 * An event filter that moves its window by the differences between global mouse positions. Events
 * are passed on after being looked at, so the watched widgets still get them. The window owns the
 * dragger.
 */
#include "dialogs/twindowdragger.h"

#include <QMouseEvent>
#include <QWidget>

TWindowDragger::TWindowDragger(QWidget *window) : QObject(window), FWindow(window) {}

void TWindowDragger::watch(QWidget *widget) {
    widget->installEventFilter(this);
}

bool TWindowDragger::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton) {
            FDragging = true;
            FLast = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove:
        if (FDragging) {
            // Global positions are needed: local ones shift with the window as it moves.
            const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            FWindow->move(FWindow->pos() + at - FLast);
            FLast = at;
        }
        break;
    case QEvent::MouseButtonRelease:
        FDragging = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
