#pragma once

#include <QImage>
#include <QWidget>

// The last frame of a page's screencast, drawn over the whole widget: what
// the page shows while nobody can click in it.
class TScreencastView : public QWidget {
    Q_OBJECT
public:
    explicit TScreencastView(QWidget *parent);

    void setFrame(const QImage &frame);
    QImage frame() const { return FFrame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FFrame;
};
