/*
 * Shows the product details, links and a menu on a panel over animated characters. The constructor
 * builds and connects the widgets, then FormCreate fills in texts and pictures and starts the
 * animation. Each tmTimer tick steps FRain and invalidates the cells it changed, which paintEvent
 * redraws from FRain. Double-clicks come in through eventFilter: one on the icon starts TimerEgg,
 * which slides Panel1 aside to uncover the picture, and one on the picture brings the panel back.
 */
#include "dialogs/taboutbox.h"

#include "app/identity.h"
#include "app/makersite.h"
#include "dialogs/artwork.h"
#include "dialogs/interfacelanguage.h"
#include "dialogs/twindowdragger.h"
#include "dialogs/windowplacement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// Panel1 is 350 wide, so (446 - 350) / 2 = 48 centres it: the x that the constructor sets and
// ImageEggDblClick restores.
constexpr int kClientWidth = 446;
constexpr int kClientHeight = 374;

void openPage(const QString &path) {
    QDesktopServices::openUrl(QUrl(MakerUrl(path)));
}

QLabel *whiteLabel(QWidget *parent, int pixelSize) {
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(u"color: white; background: transparent;"_s);
    return label;
}

QPushButton *panelButton(QWidget *parent, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(122, 33);
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->setStyleSheet(
        u"QPushButton { color: white; background: #1e2a22; border: 1px solid #3c6e4a; }"
        "QPushButton:hover { background: #2a3d30; } QPushButton:focus { border-color: #7cf09c; }"_s);
    return button;
}

} // namespace

// TRain wants both bounds inclusive while bounded() excludes the upper one, hence hi + 1: a call
// with (1, 3) yields 1, 2 or 3.
TAboutBox::TAboutBox(const QString &exeFolder, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FExeFolder(exeFolder),
      FRain([](int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); }),
      FDragger(new TWindowDragger(this)) {
    // Closing deletes the dialog, so it must be created with new and not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kClientWidth, kClientHeight);
    CentreOnScreen(this);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setStyleHint(QFont::SansSerif);
    setFont(tahoma);
    // The rain is painted over the whole client area by paintEvent.
    setAutoFillBackground(false);

    // Created before Panel1 and so stacked beneath it. FormCreate centres it at (61, 77), where
    // its 324 x 220 pixels are hidden by the panel's 350 x 291 at (48, 42).
    PanelEgg = new QFrame(this);
    PanelEgg->setFixedSize(324, 220);
    PanelEgg->hide();
    ImageEgg = new QLabel(PanelEgg);
    ImageEgg->setGeometry(0, 0, 324, 220);
    ImageEgg->setScaledContents(true);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(48, 42, 350, 291);
    Panel1->setStyleSheet(u"QFrame { background: black; }"_s);
    Image2 = new QLabel(Panel1);
    Image2->setGeometry(3, 0, 344, 105);
    Image2->setScaledContents(true);
    auto *bevel1 = new QFrame(Panel1);
    bevel1->setGeometry(12, 112, 34, 34);
    bevel1->setStyleSheet(u"QFrame { border: 1px solid #3c6e4a; }"_s);
    VirtualImage1 = new QLabel(bevel1);
    VirtualImage1->setGeometry(1, 1, 32, 32);
    // A QLabel is a QFrame too, so without this the border rule of bevel1 would apply to the icon
    // as well.
    VirtualImage1->setStyleSheet(u"border: none;"_s);
    Label2 = whiteLabel(Panel1, 16);
    Label2->setGeometry(54, 110, 290, 40);
    Label2->setWordWrap(true);
    BitBtn1 = panelButton(Panel1, QString());
    BitBtn1->move(40, 200);
    BitBtn2 = panelButton(Panel1, QString());
    BitBtn2->move(188, 200);
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    BitBtn2->setIcon(QIcon(ArrowPicture(16, devicePixelRatioF())));
    Label5 = new QLabel(Panel1);
    Label5->setGeometry(0, 258, 350, 24);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setCursor(Qt::PointingHandCursor);
    QFont linkFont = Label5->font();
    linkFont.setPixelSize(13);
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    Label5->setStyleSheet(u"color: lime; background: transparent;"_s);
    Label5->setText(QUrl(MakerUrl(u"/"_s)).host());
    Label5->setToolTip(MakerUrl(u"/"_s));

    PopupMenu1 = new QMenu(this);
    Credits1 = PopupMenu1->addAction(QString());
    Howtouninstall1 = PopupMenu1->addAction(QString());
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QString());

    tmTimer = new QTimer(this);
    TimerEgg = new QTimer(this);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { ShowDropDownMenu(BitBtn2, PopupMenu1, FMenuGate); });
    // The maker's pages are all opened over https.
    connect(Credits1, &QAction::triggered, this, [] { openPage(u"/blog/credits-and-acknowledgements/"_s); });
    connect(Howtouninstall1, &QAction::triggered, this,
            [] { openPage(u"/blog/how-to-uninstall-quillan-software/"_s); });
    connect(LicensePrivacyPolicy1, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click);

    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(Panel1),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(Image2),
                       static_cast<QWidget *>(VirtualImage1), static_cast<QWidget *>(ImageEgg)})
        FDragger->watch(w);
    // QLabel has no signal for clicks or double-clicks, so eventFilter picks them out. Label5 is
    // not among the widgets FDragger watches above.
    for (QWidget *w : {VirtualImage1, ImageEgg, Label5})
        w->installEventFilter(this);
    // Has to come last: it uses the labels, buttons, menu entries and tmTimer made above.
    FormCreate();
}

void TAboutBox::FormCreate() {
    startAnimation();
    setWindowTitle(TranslateText(u"About %s"_s).replace(u"%s"_s, AppProductName));
    Label2->setText(AppProductName + u' ' + AppVersion);
    BitBtn1->setText(TranslateText(u"OK"_s));
    BitBtn2->setText(TranslateText(u"Info"_s));
    Credits1->setText(TranslateText(u"Acknowledgements..."_s));
    Howtouninstall1->setText(TranslateText(u"How to uninstall..."_s));
    LicensePrivacyPolicy1->setText(TranslateText(u"License..."_s));
    HighDPIImageYukle();
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
    // A move to a screen of another density redraws the pictures and restarts the rain.
    QTimer::singleShot(0, this, [this] {
        // windowHandle() is null until the native window exists, so the connection waits for the
        // event loop. If there is still no window by then, screen changes are not followed.
        if (QWindow *window = windowHandle())
            connect(window, &QWindow::screenChanged, this, [this] {
                HighDPIImageYukle();
                startAnimation();
            });
    });
}

// Renders the pictures at their labels' sizes for the current pixel ratio, so the labels must have
// their geometry before this runs.
void TAboutBox::HighDPIImageYukle() {
    const qreal ratio = devicePixelRatioF();
    Image2->setPixmap(MakerLogo(Image2->size(), ratio));
    ImageEgg->setPixmap(HiddenPicture(ImageEgg->size(), ratio));
    VirtualImage1->setPixmap(QApplication::windowIcon().pixmap(QSize(32, 32), ratio));
}

// Takes the grid from the outer frame: 446 x 374 pixels give 55 columns and 31 rows. reset blanks
// the whole grid, hence the full update(). Calling start on a running timer only restarts its 50
// ms interval.
void TAboutBox::startAnimation() {
    FBitmapWidth = frameGeometry().width();
    FBitmapHeight = frameGeometry().height();
    FRain.reset(FBitmapWidth, FBitmapHeight);
    update();
    tmTimer->start(50);
}

void TAboutBox::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Uses the size startAnimation stored, not the event's, and begins the rain afresh.
    FRain.reset(FBitmapWidth, FBitmapHeight);
    update();
}

void TAboutBox::tmTimerTimer() {
    for (const QPoint &cell : FRain.step())
        update(cell.x() * TRain::kCharWidth, cell.y() * TRain::kCharHeight, TRain::kCharWidth,
               TRain::kCharHeight);
}

void TAboutBox::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    QFont font = painter.font();
    font.setPixelSize(TRain::kCharHeight);
    painter.setFont(font);
    const QRect dirty = event->rect();
    // right() and bottom() of a QRect are inclusive, so a repaint of x 24 to 31 selects column 3
    // alone. The last row may be matrixHeight() + 1, the highest that cell() accepts.
    const int firstColumn = qMax(0, dirty.left() / TRain::kCharWidth);
    const int lastColumn = qMin(FRain.matrixWidth() - 1, dirty.right() / TRain::kCharWidth);
    const int firstRow = qMax(0, dirty.top() / TRain::kCharHeight);
    const int lastRow = qMin(FRain.matrixHeight() + 1, dirty.bottom() / TRain::kCharHeight);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const TRain::TCell cell = FRain.cell(column, row);
            // Erased and untouched cells hold a null character; the black fill above already shows
            // them.
            if (cell.character.isNull())
                continue;
            painter.setPen(cell.colour);
            painter.drawText(QRect(column * TRain::kCharWidth, row * TRain::kCharHeight, TRain::kCharWidth,
                                   TRain::kCharHeight),
                             Qt::AlignLeft | Qt::AlignTop, QString(cell.character));
        }
    }
}

// The event type is tested before the cast, which is valid only for mouse events. The base class
// returns false, so an event handled here still goes on to its widget.
bool TAboutBox::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched == VirtualImage1)
        Image1DblClick();
    else if (event->type() == QEvent::MouseButtonDblClick && watched == ImageEgg)
        ImageEggDblClick();
    else if (event->type() == QEvent::MouseButtonRelease && watched == Label5 &&
             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        openPage(u"/"_s);
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::Image1DblClick() {
    if (TimerEgg->isActive())
        return;
    PanelEgg->show();
    const QScreen *screen = this->screen();
    const double windowDpi = logicalDpiX();
    const double screenDpi = screen ? screen->logicalDotsPerInchX() : windowDpi;
    // Scales the interval by the ratio of the two densities, with 1 ms as the least: equal
    // densities give 5 ms, a screen at twice the window's gives 10 ms.
    TimerEgg->start(qMax(1, qRound(screenDpi * 5 / windowDpi)));
}

// Runs until the panel is wholly past the right edge. From x = 48 in steps of 5 that takes 80
// ticks and ends at 448, the first position above 446.
void TAboutBox::TimerEggTimer() {
    Panel1->move(Panel1->x() + 5, Panel1->y());
    if (Panel1->x() > width())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick() {
    // During the slide TimerEggTimer would go on moving the panel away, so putting it back has to
    // wait.
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

// The first candidate that is a regular file wins; a folder of that name does not count. With
// /usr/lib/glintpage as exeFolder, the second candidate is /usr/share/doc/glintpage/license.txt.
QString TAboutBox::LicenseFile(const QString &exeFolder) {
    const QDir folder(exeFolder);
    for (const QString &candidate :
         {folder.filePath(u"license.txt"_s), folder.filePath(u"../../share/doc/glintpage/license.txt"_s)}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

void TAboutBox::LicensePrivacyPolicy1Click() {
    const QString license = LicenseFile(FExeFolder);
    if (license.isEmpty()) {
        QMessageBox::critical(this, TranslateText(u"License"_s), TranslateText(u"File not found!"_s));
        return;
    }
    // fromLocalFile keeps characters such as # as part of the path, where parsing it as a URL
    // would not.
    QDesktopServices::openUrl(QUrl::fromLocalFile(license));
}
