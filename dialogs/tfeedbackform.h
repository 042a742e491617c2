#pragma once

#include <QDialog>
#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFeedbackPoster;

// One of the two choices at the top of the feedback window: a panel that a
// left click turns on or off, with a raised look when off and a lowered,
// highlighted one when on.
class TTogglePanel : public QFrame {
    Q_OBJECT
public:
    TTogglePanel(const QPixmap &picture, const QString &caption, QWidget *parent);
    bool isOn() const { return FOn; }
    void setOn(bool on);
    QString caption() const;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *FCaption;
    bool FOn = false;
};

// The feedback window: a choice, a text and an optional e-mail address,
// posted to the maker. After a failure everything typed stays for another try.
class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    explicit TFeedbackForm(QWidget *parent = nullptr);
    // A window closed while it sends gives the cursor back.
    ~TFeedbackForm() override;

    TTogglePanel *Panel4;
    TTogglePanel *Panel5;
    QLabel *Label1;
    QLabel *Label2;
    QPlainTextEdit *Memo1;
    QLabel *Label3;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;

    void BitBtn1Click();

private:
    void answered(const QByteArray &answer);

    TFeedbackPoster *FPoster;
};
