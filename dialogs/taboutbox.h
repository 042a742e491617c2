#pragma once

#include "dialogs/dropdowngate.h"
#include "dialogs/rain.h"

#include <QDialog>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TWindowDragger;

// The About window: the product and its version over falling characters,
// the maker's pages, the licence, and a picture behind the information panel
// that a double-click on the icon slides into view.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // exeFolder: where the licence text is looked for first.
    TAboutBox(const QString &exeFolder, QWidget *parent = nullptr);

    // Where the licence text lies: beside the executable, else in the
    // installed documentation folder; empty when in neither.
    static QString LicenseFile(const QString &exeFolder);

    QFrame *Panel1;
    QLabel *Image2;
    QLabel *VirtualImage1;
    QLabel *Label2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QLabel *Label5;
    QFrame *PanelEgg;
    QLabel *ImageEgg;
    QMenu *PopupMenu1;
    QAction *Credits1;
    QAction *Howtouninstall1;
    QAction *LicensePrivacyPolicy1;
    QTimer *tmTimer;
    QTimer *TimerEgg;

    const TRain &rain() const { return FRain; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void startAnimation();
    void tmTimerTimer();
    void TimerEggTimer();
    void Image1DblClick();
    void ImageEggDblClick();
    void LicensePrivacyPolicy1Click();
    void HighDPIImageYukle();

    QString FExeFolder;
    TRain FRain;
    TDropDownGate FMenuGate;
    TWindowDragger *FDragger;
    int FBitmapWidth = 0;
    int FBitmapHeight = 0;
};
