/*
 * Paints pictures from shapes, gradients and text, without any image file. Each public function
 * takes a transparent pixmap from blank(), paints on it with antialiasing and returns it. Because
 * blank() sets the device pixel ratio, the coordinates that follow are logical units derived from
 * the requested size or side. No state is kept between calls, but a QGuiApplication has to exist
 * first, since QPixmap depends on it.
 */
#include "dialogs/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace Qt::Literals::StringLiterals;

namespace {

QPixmap blank(const QSize &size, qreal ratio) {
    // The pixmap holds physical pixels: 100 by 40 at a ratio of 2 becomes 200 by 80, while a
    // painter opened on it still works in 100 by 40.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A four-pointed glint centred on c.
QPainterPath glint(QPointF c, qreal r) {
    // Each quarter is a curve whose control point is the centre, which pulls the sides inward and
    // leaves sharp points at top, right, bottom and left.
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
    return path;
}

} // namespace

QPixmap MakerLogo(const QSize &size, qreal devicePixelRatio) {
    QPixmap pixmap = blank(size, devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(size.height() * 2 / 5);
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 112);
    p.setFont(font);
    // The gradient runs over the picture's whole width, not the text's, so the letters show only
    // the middle part of the colour range.
    QLinearGradient ink(0, 0, size.width(), 0);
    ink.setColorAt(0, QColor(0x7c, 0xf0, 0x9c));
    ink.setColorAt(1, QColor(0x4a, 0xb8, 0xf0));
    p.setPen(QPen(QBrush(ink), 1));
    const QRect text(0, 0, size.width(), size.height() * 3 / 4);
    p.drawText(text, Qt::AlignCenter, u"QUILLAN"_s);
    // The painter keeps its own copy of the font, so these changes take effect only with the next
    // setFont. Below a height of 64 the division gives less than 8, and the minimum applies.
    font.setPixelSize(qMax(8, size.height() / 8));
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(0xc8, 0xd0, 0xd8));
    // The box starts 6 units above the end of the name's box: at a height of 100 it runs from 69
    // to 94.
    p.drawText(QRect(0, size.height() * 3 / 4 - 6, size.width(), size.height() / 4),
               Qt::AlignHCenter | Qt::AlignTop, u"software that lets pages shine"_s);
    p.fillPath(glint(QPointF(size.width() * 0.84, size.height() * 0.2), size.height() * 0.16),
               QColor(255, 255, 220));
    return pixmap;
}

QPixmap HiddenPicture(const QSize &size, qreal devicePixelRatio) {
    QPixmap pixmap = blank(size, devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x0b, 0x10, 0x2a));
    sky.setColorAt(1, QColor(0x2a, 0x1d, 0x4f));
    p.fillRect(QRect(QPoint(), size), sky);
    // A fixed scatter of glints: the same sky every time.
    for (int i = 0; i < 40; ++i) {
        // Multiplying and wrapping scatters the points without a random generator: at 400 by 300,
        // i = 10 lands at 170, 130. The centres stay in the upper two thirds, above the text. The
        // size must be at least 1 wide and 2 high, or the remainder would divide by zero.
        const QPointF at((i * 97) % size.width(), (i * 53) % (size.height() * 2 / 3));
        // Radii run from 1.5 to 4.5, and the alpha stays between 120 and 254, within the range
        // QColor accepts.
        p.fillPath(glint(at, 1.5 + (i % 4)), QColor(255, 255, 230, 120 + (i * 31) % 135));
    }
    // The gradient reaches a little beyond the disc drawn below (0.16 against 0.14 of the height),
    // so the rim stops short of the full outer colour.
    QRadialGradient moon(QPointF(size.width() * 0.78, size.height() * 0.3), size.height() * 0.16);
    moon.setColorAt(0, QColor(255, 250, 220));
    moon.setColorAt(1, QColor(240, 220, 150));
    p.setBrush(moon);
    p.setPen(Qt::NoPen);
    p.drawEllipse(moon.center(), size.height() * 0.14, size.height() * 0.14);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(qMax(8, size.height() / 11));
    p.setFont(font);
    p.setPen(QColor(0xe8, 0xe0, 0xff));
    p.drawText(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3), Qt::AlignCenter,
               u"Every page deserves to be kept.\nThank you for looking behind this one."_s);
    return pixmap;
}

QPixmap ArrowPicture(int side, qreal devicePixelRatio) {
    QPixmap pixmap = blank(QSize(side, side), devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(side * 0.2, side * 0.35);
    arrow.lineTo(side * 0.8, side * 0.35);
    arrow.lineTo(side * 0.5, side * 0.7);
    arrow.closeSubpath();
    p.fillPath(arrow, Qt::white);
    return pixmap;
}

QPixmap ClosePicture(int side, qreal devicePixelRatio) {
    QPixmap pixmap = blank(QSize(side, side), devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 8.0 keeps the fraction: a side of 12 gives a pen 1.5 wide.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), side / 8.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(side * 0.25, side * 0.25), QPointF(side * 0.75, side * 0.75));
    p.drawLine(QPointF(side * 0.75, side * 0.25), QPointF(side * 0.25, side * 0.75));
    return pixmap;
}

QPixmap FacePicture(int side, qreal devicePixelRatio, bool smiling) {
    QPixmap pixmap = blank(QSize(side, side), devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(smiling ? QColor(0xf5, 0xc5, 0x18) : QColor(0x9a, 0xa5, 0xb1));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), side / 20.0));
    p.drawEllipse(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(QPointF(side * 0.36, side * 0.4), side * 0.06, side * 0.07);
    p.drawEllipse(QPointF(side * 0.64, side * 0.4), side * 0.06, side * 0.07);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), side / 14.0, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts sixteenths of a degree anticlockwise from three o'clock. The smile runs from
    // 200 to 340 degrees, the bottom of its box; the frown from 20 to 160, the top. The frown's
    // box therefore sits lower, which puts both mouths at about the same height: the smile's
    // lowest point is at 0.70 of the side, the frown's highest at 0.62.
    const QRectF mouth(side * 0.3, smiling ? side * 0.45 : side * 0.62, side * 0.4, side * 0.25);
    p.drawArc(mouth, smiling ? 200 * 16 : 20 * 16, 140 * 16);
    return pixmap;
}

QPixmap SendPicture(int side, qreal devicePixelRatio) {
    QPixmap pixmap = blank(QSize(side, side), devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plane;
    plane.moveTo(side * 0.08, side * 0.45);
    plane.lineTo(side * 0.92, side * 0.12);
    plane.lineTo(side * 0.62, side * 0.88);
    plane.lineTo(side * 0.45, side * 0.58);
    plane.closeSubpath();
    p.fillPath(plane, QColor(0x2f, 0x80, 0xd0));
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), side / 24.0));
    // The fold joins two corners of the outline, the notch and the nose, and is drawn after the
    // fill so that it stays visible.
    p.drawLine(QPointF(side * 0.45, side * 0.58), QPointF(side * 0.92, side * 0.12));
    return pixmap;
}
