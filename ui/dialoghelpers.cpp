/*
 * Helpers for dialogs and the application's look: a message box with its own captions, a
 * confirmation built on it, a restart and a dark palette. ConfirmYesNo translates its texts and
 * hands them to CustomMessageDlg, which shows what it is given unchanged and blocks until the user
 * answers. RestartApplication and ApplyDarkStyle stand apart from these, and nothing here keeps
 * state between calls.
 */
#include "ui/dialoghelpers.h"

#include "dialogs/interfacelanguage.h"
#include "dialogs/titlewidth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QStyleFactory>

using namespace Qt::Literals::StringLiterals;

QMessageBox::StandardButton CustomMessageDlg(QWidget *parent, const QString &text, QMessageBox::Icon kind,
                                             QMessageBox::StandardButtons buttons,
                                             const QStringList &captions, const QString &caption) {
    QMessageBox box(kind, caption, text, buttons, parent);
    if (buttons.testFlag(QMessageBox::Yes) && buttons.testFlag(QMessageBox::No)) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    // The buttons in the order the standard set lists them, as the dialog makes them.
    qsizetype k = 0;
    // Each pass moves on to the next standard button's bit, and a caption is used up only when the
    // box has that button. With Yes | No the bits below Yes find no button, Yes takes captions[0],
    // No takes captions[1], and the loop ends as k reaches 2.
    for (int flag = QMessageBox::FirstButton; flag <= QMessageBox::LastButton && k < captions.size();
         flag <<= 1) {
        if (QAbstractButton *b = box.button(QMessageBox::StandardButton(flag)))
            b->setText(captions[k++]);
    }
    FitTitle(&box);
    box.exec();
    return box.standardButton(box.clickedButton());
}

bool ConfirmYesNo(QWidget *parent, const QString &text) {
    return CustomMessageDlg(parent, TranslateText(text), QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No,
                            {TranslateText(u"Yes"_s), TranslateText(u"No"_s)},
                            TranslateText(u"Confirmation"_s)) == QMessageBox::Yes;
}

void RestartApplication(QWidget *window, const QString &exeFile) {
    QProcess::startDetached(exeFile, {});
    window->close();
}

void ApplyDarkStyle() {
    // Fusion paints its controls from the palette, whereas a native style may ignore many of these
    // colours.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    const QColor window(0x3b, 0x44, 0x4f);
    const QColor base(0x2b, 0x32, 0x3b);
    const QColor text(0xe6, 0xea, 0xee);
    const QColor highlight(0x5b, 0x8d, 0xc9);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x94, 0x9e));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x46, 0x50, 0x5c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Light, QColor(0x56, 0x61, 0x6d));
    p.setColor(QPalette::Midlight, QColor(0x4c, 0x56, 0x62));
    p.setColor(QPalette::Mid, QColor(0x33, 0x3a, 0x44));
    p.setColor(QPalette::Dark, QColor(0x23, 0x29, 0x30));
    p.setColor(QPalette::Shadow, QColor(0x15, 0x19, 0x1d));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8c, 0xbf, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb4, 0x9c, 0xff));
    // setColor without a group fills every colour group, so the Disabled colours must be set after
    // the general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x84, 0x8d, 0x96));
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    QApplication::setPalette(p);
}
