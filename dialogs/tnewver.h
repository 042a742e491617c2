#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TWindowDragger;

// The update notice: a small borderless window in the top right corner that
// opens itself, names the offered version, opens the download page when
// clicked, and closes itself when its countdown runs out. It never takes
// the keyboard focus from the main window.
class TNewVer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCountdown = 11;

    // closeTickMs: the countdown's step (1000 ms; tests make it shorter).
    TNewVer(const QString &newestVersion, const QString &downloadPage, int closeTickMs = 1000);

    QFrame *Panel1;
    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QPushButton *Button1;
    QTimer *TimerStart;
    QTimer *TimerClose;
    QTimer *TimerLink;
    int countdown() const { return FCountdown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void animate(bool opening);

    QString FDownloadPage;
    TWindowDragger *FDragger;
    int FCountdown = kCountdown;
};
