#pragma once

#include <QLabel>

// One panel of the status bar. A text wider than the panel loses the end of
// its longest word when that is long (an address, a path, a file name), and
// is cut in the middle otherwise; the whole text is the panel's tooltip. A
// panel with a width of its own can give that width to the panels beside it
// while it has nothing to say.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    enum class TWidth { Fixed, FixedWhileShowing, Rest };

    TStatusPanel(TWidth kind, int width, QWidget *parent);

    // Hides QLabel::setText: the tooltip and the width follow the text.
    void setText(const QString &text);
    // The text as painted, cut to the panel's width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kSpare = 4;
    static constexpr int kLongWord = 24;

    TWidth FKind;
    int FWidth;
};
