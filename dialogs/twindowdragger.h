#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets a window be dragged by the widgets it watches: a press with any
// button but the right one starts a drag, each move moves the window by the
// mouse's movement since the last, the release ends it.
class TWindowDragger : public QObject {
    Q_OBJECT
public:
    explicit TWindowDragger(QWidget *window);
    void watch(QWidget *widget);
    bool dragging() const { return FDragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    bool FDragging = false;
    QPoint FLast;
};
