#include "ui/tstatuspanel.h"

#include <QPainter>
#include <QStyle>

TStatusPanel::TStatusPanel(TWidth kind, int width, QWidget *parent)
    : QLabel(parent), FKind(kind), FWidth(width) {
    if (FKind == TWidth::Fixed)
        setFixedWidth(FWidth);
}

void TStatusPanel::setText(const QString &text) {
    QLabel::setText(text);
    setToolTip(text);
    // A panel of its own width widens for a text that would lose its words.
    if (FKind == TWidth::Fixed)
        setFixedWidth(qMax(FWidth, fontMetrics().horizontalAdvance(text) + kSpare + 2 * margin() +
                                       contentsMargins().left() + contentsMargins().right()));
    // The status bar lays its panels out by their size hints.
    updateGeometry();
}

QString TStatusPanel::shownText() const {
    // A little room to spare: a text measured to the last pixel loses its
    // last glyph's overhang when drawn.
    const int room = contentsRect().width() - kSpare;
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    // The longest word, when it is long (an address, a path, a file name),
    // gives way first, from its end: the words of the message stay.
    const QStringList words = whole.split(u' ');
    qsizetype longest = 0;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words.at(i).size() > words.at(longest).size())
            longest = i;
    }
    if (words.at(longest).size() >= kLongWord) {
        const int left =
            room - (metrics.horizontalAdvance(whole) - metrics.horizontalAdvance(words.at(longest)));
        if (left >= metrics.horizontalAdvance(words.at(longest).left(kLongWord / 2))) {
            QStringList cut = words;
            cut[longest] = metrics.elidedText(words.at(longest), Qt::ElideRight, left);
            return cut.join(u' ');
        }
    }
    return metrics.elidedText(whole, Qt::ElideMiddle, room);
}

QSize TStatusPanel::sizeHint() const {
    // As tall empty as with a line in it, so that the bar never jumps.
    const QSize natural(0, qMax(QLabel::sizeHint().height(), fontMetrics().height()));
    switch (FKind) {
    case TWidth::Fixed:
        return {width(), natural.height()};
    case TWidth::FixedWhileShowing: {
        // Never more than a third of a narrow bar: the messages beside it keep their words.
        const int share = parentWidget() ? parentWidget()->width() / 3 : FWidth;
        return {text().isEmpty() ? 0 : qMin(FWidth, share), natural.height()};
    }
    case TWidth::Rest:
        break;
    }
    return {FWidth, natural.height()};
}

QSize TStatusPanel::minimumSizeHint() const {
    return sizeHint();
}

void TStatusPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
