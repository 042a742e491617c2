/*
 * Builds the notice's widgets in code and runs it from three timers. The constructor places the
 * window and starts them: the first shows the window and grows it from its centre, the second
 * counts down to a shrinking close, the third colours the link by the mouse position. A left
 * release on Label2 opens the page. Button, link and countdown all end in close(), which also
 * deletes the object, so it must be made with new and not used after closing.
 */
#include "dialogs/tnewver.h"

#include "app/identity.h"
#include "dialogs/artwork.h"
#include "dialogs/interfacelanguage.h"
#include "dialogs/twindowdragger.h"
#include "dialogs/updatenotice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 68;
constexpr int kAnimationMs = 100;

QRect collapsed(const QRect &full) {
    return QRect(full.center(), QSize(1, 1));
}

} // namespace

TNewVer::TNewVer(const QString &newestVersion, const QString &downloadPage, int closeTickMs)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FDownloadPage(downloadPage), FDragger(new TWindowDragger(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::ArrowCursor);
    setWindowTitle(TranslateText(u"UPDATE AVAILABLE"_s));

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    auto *fill = new QHBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Panel1);

    Image1 = new QLabel(Panel1);
    Image1->setFixedSize(60, 60);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QApplication::windowIcon().pixmap(QSize(48, 48), devicePixelRatioF()));
    Label1 = new QLabel(TranslateText(u"UPDATE AVAILABLE"_s), Panel1);
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(TranslateText(u"Click to download"_s) + u' ' + AppProductName + u' ' + newestVersion,
                        Panel1);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    QFont link = Label2->font();
    link.setPixelSize(13);
    link.setUnderline(true);
    Label2->setFont(link);
    auto *strip = new QWidget(Panel1);
    strip->setFixedWidth(22);
    Button1 = new QPushButton(strip);
    Button1->setFixedSize(22, 22);
    Button1->setFlat(true);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setIcon(QIcon(ClosePicture(16, devicePixelRatioF())));
    Button1->setFocusPolicy(Qt::NoFocus);

    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(0, 2, 0, 2);
    middle->addWidget(Label1);
    middle->addWidget(Label2, 1);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(Image1);
    row->addLayout(middle, 1);
    row->addWidget(strip);

    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(Panel1),
                       static_cast<QWidget *>(Image1), static_cast<QWidget *>(Label1), strip})
        FDragger->watch(w);
    // A label has no clicked signal, so its mouse events come through this window's own filter.
    Label2->installEventFilter(this);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // right() is the last column inside the screen, hence the + 1: on a screen with columns 0 to
    // 1919, x is 1595 and five pixels stay free at the right.
    move(screen.right() + 1 - kWidth - 5, screen.top() + 5);

    TimerStart = new QTimer(this);
    TimerClose = new QTimer(this);
    TimerLink = new QTimer(this);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    // Showing waits for the event loop, while the countdown already starts here, not when the
    // window appears.
    TimerStart->start(1);
    TimerClose->start(closeTickMs);
    TimerLink->start(100);
}

// Takes the current position and size as the full shape, so the window must have its full size at
// the call. A closing notice shrinks wherever the user has dragged it.
void TNewVer::animate(bool opening) {
    const QRect full(pos(), size());
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(opening ? collapsed(full) : full);
    animation->setEndValue(opening ? full : collapsed(full));
    if (!opening)
        connect(animation, &QPropertyAnimation::finished, this, &QWidget::close);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs once. The minimum is lowered because setFixedSize holds it at the full size, and the
// animation has to start from 1 by 1; the maximum stays.
void TNewVer::TimerStartTimer() {
    TimerStart->stop();
    // Shown without taking the focus: the main window keeps it.
    setMinimumSize(1, 1);
    show();
    animate(true);
}

// FCountdown starts at 11: ten ticks return early and the eleventh closes. The timer is stopped so
// that no later tick starts a second closing animation.
void TNewVer::TimerCloseTimer() {
    if (--FCountdown > 0)
        return;
    TimerClose->stop();
    animate(false);
}

// Polls the cursor in the label's own coordinates, so the colour does not depend on the label
// getting mouse events.
void TNewVer::TimerLinkTimer() {
    const bool over = Label2->rect().contains(Label2->mapFromGlobal(QCursor::pos()));
    QPalette p = Label2->palette();
    p.setColor(QPalette::WindowText,
               QApplication::palette().color(over ? QPalette::Highlight : QPalette::WindowText));
    Label2->setPalette(p);
}

void TNewVer::Label2Click() {
    QDesktopServices::openUrl(QUrl(NoticeTarget(FDownloadPage)));
    close();
}

bool TNewVer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Label2Click();
    // Still valid after Label2Click: close() leaves the deletion to the event loop.
    return QWidget::eventFilter(watched, event);
}
