/*
 * Collects a like or dislike, a text and an optional address, checks them and hands them encoded
 * to FPoster. The two panels only report clicks; the form does the switching and keeps them
 * exclusive. BitBtn1Click validates, shows a busy cursor, disables the button and posts. When the
 * poster's finished signal arrives, answered undoes the cursor and the button, and closes the form
 * only if the feedback was accepted.
 */
#include "dialogs/tfeedbackform.h"

#include "app/identity.h"
#include "dialogs/artwork.h"
#include "dialogs/feedbackform.h"
#include "dialogs/interfacelanguage.h"
#include "dialogs/tfeedbackposter.h"
#include "dialogs/windowplacement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counted in UTF-16 units before BitBtn1Click turns each newline into two characters, so the text
// sent can be longer.
constexpr int kMemoLimit = 10000;

} // namespace

TTogglePanel::TTogglePanel(const QPixmap &picture, const QString &caption, QWidget *parent)
    : QFrame(parent), FCaption(new QLabel(caption, this)) {
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setLineWidth(2);
    auto *image = new QLabel(this);
    image->setPixmap(picture);
    image->setFixedSize(32, 32);
    // A click on the picture is a click on the panel.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    FCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(image);
    row->addWidget(FCaption, 1);
    // Gives the new panel its off colours and raised frame, which only setOn applies.
    setOn(false);
}

QString TTogglePanel::caption() const {
    return FCaption->text();
}

// Emits no signal, so a click handler of the form can switch the other panel without setting off
// that panel's handler. The Window colour shows because the constructor turned on
// autoFillBackground.
void TTogglePanel::setOn(bool on) {
    FOn = on;
    QPalette p = palette();
    const QPalette app = QApplication::palette();
    p.setColor(QPalette::Window, on ? app.color(QPalette::Highlight) : app.color(QPalette::Button));
    p.setColor(QPalette::WindowText,
               on ? app.color(QPalette::HighlightedText) : app.color(QPalette::WindowText));
    setPalette(p);
    setFrameStyle(QFrame::Panel | (on ? QFrame::Sunken : QFrame::Raised));
}

// Reports the press without touching FOn; the state changes only when a receiver calls setOn.
void TTogglePanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

TFeedbackForm::TFeedbackForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FPoster(new TFeedbackPoster(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(525, 326);
    CentreOnScreen(this);
    setWindowTitle(AppProductName + u' ' + TranslateText(u"feedback"_s));
    const qreal ratio = devicePixelRatioF();
    Panel4 = new TTogglePanel(FacePicture(32, ratio, true), TranslateText(u"I like it!"_s), this);
    Panel5 = new TTogglePanel(FacePicture(32, ratio, false), TranslateText(u"I dislike it!"_s), this);
    Label1 = new QLabel(TranslateText(u"We would really appreciate your feedback."_s), this);
    QFont big = Label1->font();
    big.setPixelSize(16);
    Label1->setFont(big);
    Label2 = new QLabel(TranslateText(u"What did you like or dislike?"_s), this);
    QFont bold = Label2->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    Label2->setFont(bold);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label3 = new QLabel(TranslateText(u"Include my e-mail:"_s), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(100);
    BitBtn1 = new QPushButton(QIcon(SendPicture(24, ratio)), TranslateText(u"Send"_s), this);
    BitBtn1->setFixedSize(172, 33);
    // Otherwise pressing Enter in Edit1 would trigger Send.
    BitBtn1->setAutoDefault(false);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(0);
    choices->addWidget(Panel4);
    choices->addWidget(Panel5);
    Panel4->setFixedHeight(46);
    Panel5->setFixedHeight(46);
    auto *email = new QHBoxLayout;
    email->addWidget(Label3);
    email->addWidget(Edit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addLayout(choices);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    body->addWidget(Label1);
    body->addWidget(Label2);
    body->addWidget(Memo1, 1);
    body->addLayout(email);
    body->addLayout(buttons);
    column->addLayout(body, 1);

    // At most one choice is on; a click on the one that is on turns it off.
    connect(Panel4, &TTogglePanel::clicked, this, [this] {
        Panel4->setOn(!Panel4->isOn());
        if (Panel4->isOn())
            Panel5->setOn(false);
    });
    connect(Panel5, &TTogglePanel::clicked, this, [this] {
        Panel5->setOn(!Panel5->isOn());
        if (Panel5->isOn())
            Panel4->setOn(false);
    });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo1->toPlainText();
        // setPlainText emits textChanged again, but the text then has exactly 10000 characters and
        // does not pass this test, so the nesting ends after one round.
        if (text.size() > kMemoLimit)
            Memo1->setPlainText(text.left(kMemoLimit));
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    connect(FPoster, &TFeedbackPoster::finished, this, &TFeedbackForm::answered);
}

// FPoster is a child object and still alive here; QObject's destructor deletes it afterwards.
// While it is busy, answered has not yet removed the cursor that BitBtn1Click set.
TFeedbackForm::~TFeedbackForm() {
    if (FPoster->busy())
        QApplication::restoreOverrideCursor();
}

void TFeedbackForm::BitBtn1Click() {
    // Override cursors stack, and post() ignores a call while a reply is pending, so a second pass
    // would set two cursors for a single restore.
    if (FPoster->busy())
        return;
    // The editor separates lines with a bare \n; "a\nb" becomes four characters, with \r\n in the
    // middle.
    const QString memo = Memo1->toPlainText().replace(u'\n', u"\r\n"_s);
    const QString text =
        FeedbackText(Panel4->isOn(), Panel4->caption(), Panel5->isOn(), Panel5->caption(), memo);
    if (text.isEmpty()) {
        Memo1->setFocus();
        QApplication::beep();
        return;
    }
    // The address is optional: blanks alone trim to an empty string and skip the check.
    const QString address = Edit1->text().trimmed();
    if (!address.isEmpty() && !IsValidEmail(address)) {
        Edit1->setFocus();
        QMessageBox::critical(this, TranslateText(u"Failure"_s), TranslateText(u"Invalid e-mail address!"_s));
        return;
    }
    // Cursor and button stay like this through the poster's second attempt as well, since finished
    // comes once for each accepted post().
    QApplication::setOverrideCursor(Qt::BusyCursor);
    BitBtn1->setEnabled(false);
    FPoster->post(EncodeForm(FeedbackFields(AppTitle, AppVersion, text, address)));
}

void TFeedbackForm::answered(const QByteArray &answer) {
    // Comes before the message boxes, which block until dismissed and would otherwise appear under
    // the busy cursor.
    QApplication::restoreOverrideCursor();
    BitBtn1->setEnabled(true);
    if (FeedbackAccepted(answer)) {
        QMessageBox::information(this, TranslateText(u"Success"_s),
                                 TranslateText(u"Your feedback is received."_s) + u"\r\r"_s +
                                     TranslateText(u"Thank you!"_s));
        // With WA_DeleteOnClose this ends the form and FPoster with it, so nothing after it may
        // rely on them.
        close();
        return;
    }
    QMessageBox::critical(this, TranslateText(u"Failure"_s),
                          TranslateText(u"Something went wrong. Your feedback could not be delivered."_s) +
                              u"\r\r"_s + TranslateText(u"Please try again later."_s));
}
