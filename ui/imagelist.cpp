/*
 * Draws the program's icons in code instead of loading image files. AppImage and ApplicationIcon
 * wrap an index in a TVectorIcon, and QIcon later calls its paint() or pixmap() with the size it
 * wants. Both end in draw(), which picks the shapes by index and works purely in grid coordinates,
 * while paint() does the scaling and the disabled look. ThemedAppImage comes here only when the
 * desktop theme lacks the icon.
 */
#include "ui/imagelist.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Not a slot of the image list: the program's own icon.
constexpr int kApplicationIcon = 1000;

// Paints one image in a 16 x 16 design grid, scaled to whatever size is asked.
class TVectorIcon : public QIconEngine {
public:
    explicit TVectorIcon(int index) : FIndex(index) {}

    // QIcon clones its engine when a shared icon has to be changed; the index is the whole state,
    // so a new engine with the same index is a full copy.
    QIconEngine *clone() const override { return new TVectorIcon(FIndex); }

    // Maps the grid onto rect and lets draw() work in grid units. For a 48 x 48 rect the scale is
    // 3, so the grid's centre (8, 8) lands 24 pixels from the rect's left and top. The two axes
    // scale separately, so a rect that is not square stretches the image.
    void paint(QPainter *p, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(rect.topLeft());
        p->scale(rect.width() / 16.0, rect.height() / 16.0);
        draw(p);
        p->restore();
        // This follows restore() because rect is in the painter's original coordinates, not in
        // grid units. SourceAtop tints only what is already painted, so on a transparent pixmap
        // the grey covers the shapes and leaves the background clear.
        if (mode == QIcon::Disabled) {
            p->save();
            p->setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p->fillRect(rect, QColor(160, 160, 160, 200));
            p->restore();
        }
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap's contents are undefined; it must start transparent, both for the icon's
        // background and for the disabled tint in paint(), which follows the existing alpha.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    // Pens and brushes set here may be left as they are, since paint() restores the painter
    // afterwards. Pen widths are in grid units too and grow with the icon. Later shapes cover
    // earlier ones, so the order within a case matters.
    void draw(QPainter *p) const {
        const QPen outline(QColor(40, 50, 60), 0.8);
        switch (FIndex) {
        case ImageExit: {
            p->setPen(QPen(QColor(60, 70, 80), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->drawPolyline(QPolygonF({{9, 3}, {3, 3}, {3, 13}, {9, 13}}));
            p->setPen(QPen(QColor(200, 50, 40), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->drawLine(QPointF(6, 8), QPointF(14, 8));
            p->drawPolyline(QPolygonF({{11, 5}, {14, 8}, {11, 11}}));
            break;
        }
        case ImageHelp:
        case ImageAbout: {
            p->setPen(outline);
            p->setBrush(QColor(50, 110, 200));
            p->drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
            if (FIndex == ImageHelp) {
                // The question mark's hook is two curves, over the top from (6, 6.2) to (10.2,
                // 6.2), then back in and down to (8, 9.6). The brush is switched off first, or the
                // open path would be filled with the disc's blue. The round pen cap turns the
                // single point below into a dot.
                QPainterPath q;
                q.moveTo(6, 6.2);
                q.cubicTo(6, 3.8, 10.2, 3.8, 10.2, 6.2);
                q.cubicTo(10.2, 7.8, 8, 7.8, 8, 9.6);
                p->setBrush(Qt::NoBrush);
                p->drawPath(q);
                p->drawPoint(QPointF(8, 12));
            } else {
                p->drawPoint(QPointF(8, 4.8));
                p->drawLine(QPointF(8, 7.2), QPointF(8, 11.8));
            }
            break;
        }
        case ImageFeedback: {
            p->setPen(outline);
            p->setBrush(QColor(250, 200, 60));
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(1.5, 2, 13, 9), 2, 2);
            bubble.moveTo(4, 11);
            bubble.lineTo(4, 14.5);
            bubble.lineTo(7.5, 11);
            // The tail is a subpath of its own that touches the bubble's lower edge at y = 11;
            // simplified() merges the two so that they are painted as one shape.
            p->drawPath(bubble.simplified());
            break;
        }
        case ImageFloppy48: {
            p->setPen(outline);
            p->setBrush(QColor(60, 100, 170));
            QPainterPath body;
            body.moveTo(1.5, 1.5);
            body.lineTo(12, 1.5);
            body.lineTo(14.5, 4);
            body.lineTo(14.5, 14.5);
            body.lineTo(1.5, 14.5);
            body.closeSubpath();
            p->drawPath(body);
            p->setBrush(QColor(230, 235, 240));
            p->drawRect(QRectF(4, 1.5, 7, 4.5));
            p->drawRect(QRectF(3.5, 9, 9, 5.5));
            break;
        }
        case ImageFolder48: {
            p->setPen(outline);
            p->setBrush(QColor(230, 180, 60));
            QPainterPath folder;
            folder.moveTo(1.5, 3);
            folder.lineTo(6, 3);
            folder.lineTo(7.5, 4.5);
            folder.lineTo(14.5, 4.5);
            folder.lineTo(14.5, 13.5);
            folder.lineTo(1.5, 13.5);
            folder.closeSubpath();
            p->drawPath(folder);
            p->setBrush(QColor(250, 210, 100));
            // The front panel starts at y = 6.5 and covers the lower part of the folder, leaving
            // the tab and a strip of the darker back in view.
            p->drawRect(QRectF(1.5, 6.5, 13, 7));
            break;
        }
        case ImageSignRight: {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(40, 150, 70));
            p->drawEllipse(QRectF(1, 1, 14, 14));
            p->setBrush(Qt::white);
            p->drawPolygon(QPolygonF({{6, 4.5}, {11.5, 8}, {6, 11.5}}));
            break;
        }
        case ImagePrinter: {
            p->setPen(outline);
            p->setBrush(Qt::white);
            p->drawRect(QRectF(4, 1.5, 8, 4));
            p->setBrush(QColor(90, 100, 110));
            p->drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
            p->setBrush(Qt::white);
            p->drawRect(QRectF(4, 9.5, 8, 5));
            break;
        }
        case ImageStop:
        case ImageStopGray: {
            p->setPen(Qt::NoPen);
            p->setBrush(FIndex == ImageStop ? QColor(200, 40, 40) : QColor(150, 150, 150));
            QPolygonF octagon;
            // The octagon's corners, clockwise from the left end of the top edge. Only the first
            // has to name std::pair; the others are converted to the type deduced from it.
            for (const auto &[x, y] : {std::pair{5.0, 1.0},
                                       {11.0, 1.0},
                                       {15.0, 5.0},
                                       {15.0, 11.0},
                                       {11.0, 15.0},
                                       {5.0, 15.0},
                                       {1.0, 11.0},
                                       {1.0, 5.0}})
                octagon << QPointF(x, y);
            p->drawPolygon(octagon);
            p->setBrush(Qt::white);
            p->drawRect(QRectF(5, 5, 6, 6));
            break;
        }
        case ImageCut: {
            // Scissors: two blades crossing above two rings.
            p->setPen(QPen(QColor(60, 70, 80), 1.2, Qt::SolidLine, Qt::RoundCap));
            // The blades mirror each other about x = 8 and cross there at about y = 6.2; each ends
            // at y = 10, where the rings begin.
            p->drawLine(QPointF(5.5, 1.5), QPointF(10, 10));
            p->drawLine(QPointF(10.5, 1.5), QPointF(6, 10));
            p->setPen(QPen(QColor(200, 50, 40), 1.3));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(QRectF(2.5, 10, 4, 4));
            p->drawEllipse(QRectF(9.5, 10, 4, 4));
            break;
        }
        case ImageCopy: {
            // Two sheets, one over the other.
            p->setPen(outline);
            p->setBrush(QColor(220, 228, 238));
            p->drawRect(QRectF(1.5, 1.5, 8.5, 10));
            p->setBrush(Qt::white);
            p->drawRect(QRectF(6, 4.5, 8.5, 10));
            break;
        }
        case ImagePaste: {
            // A clipboard with a sheet on it.
            p->setPen(outline);
            p->setBrush(QColor(180, 130, 70));
            p->drawRoundedRect(QRectF(2, 2.5, 10, 12), 1, 1);
            p->setBrush(QColor(200, 205, 210));
            p->drawRect(QRectF(4.5, 1.5, 5, 2.5));
            p->setBrush(Qt::white);
            p->drawRect(QRectF(7, 6.5, 7.5, 8));
            break;
        }
        case ImageDelete: {
            // A red cross.
            p->setPen(QPen(QColor(200, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
            p->drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p->drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        }
        case kApplicationIcon: {
            // A page with a folded corner and a spark: a page caught in a file.
            p->setPen(QPen(QColor(30, 60, 110), 0.7));
            p->setBrush(QColor(250, 252, 255));
            p->drawPolygon(QPolygonF({{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}));
            p->setBrush(QColor(200, 215, 235));
            p->drawPolygon(QPolygonF({{10, 1.5}, {10, 4.5}, {13, 4.5}}));
            p->setPen(QPen(QColor(120, 140, 170), 0.8, Qt::SolidLine, Qt::RoundCap));
            for (const qreal y : {7.0, 9.0, 11.0})
                p->drawLine(QPointF(5, y), QPointF(9.5, y));
            // The spark is a four-pointed star around (11.5, 11), drawn last so that it lies over
            // the page. Its left tip at x = 8 hides the end of the text line at y = 11, and its
            // right tip at x = 15 reaches past the page's edge at x = 13.
            QPainterPath spark;
            spark.moveTo(11.5, 7.5);
            spark.lineTo(12.4, 10.1);
            spark.lineTo(15, 11);
            spark.lineTo(12.4, 11.9);
            spark.lineTo(11.5, 14.5);
            spark.lineTo(10.6, 11.9);
            spark.lineTo(8, 11);
            spark.lineTo(10.6, 10.1);
            spark.closeSubpath();
            p->setPen(QPen(QColor(180, 110, 0), 0.5));
            p->setBrush(QColor(255, 190, 30));
            p->drawPath(spark);
            break;
        }
        default:
            break;
        }
    }

    int FIndex;
};

} // namespace

QIcon AppImage(int index) {
    // This list must agree with the cases in draw(). An index listed here but not drawn there
    // would give an icon that is not null yet paints nothing, and callers could not tell that it
    // is missing. kApplicationIcon is left out, so AppImage(1000) is null.
    switch (index) {
    case ImageExit:
    case ImageHelp:
    case ImageFeedback:
    case ImageAbout:
    case ImageFloppy48:
    case ImageFolder48:
    case ImageSignRight:
    case ImagePrinter:
    case ImageStop:
    case ImageStopGray:
    case ImageCut:
    case ImageCopy:
    case ImagePaste:
    case ImageDelete:
        // The QIcon takes ownership of the engine and deletes it with its last copy.
        return QIcon(new TVectorIcon(index));
    default:
        return {};
    }
}

QIcon ThemedAppImage(const QString &themeName, int fallback) {
    return QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName) : AppImage(fallback);
}

QIcon ApplicationIcon() {
    return QIcon(new TVectorIcon(kApplicationIcon));
}
