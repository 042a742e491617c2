#pragma once

#include <QMessageBox>
#include <QStringList>

// The message dialog with the given kind and buttons, its push buttons
// captioned in order from captions (later ones keep their standard text).
// With Yes and No, Yes is the default and Escape answers No.
QMessageBox::StandardButton CustomMessageDlg(QWidget *parent, const QString &text, QMessageBox::Icon kind,
                                             QMessageBox::StandardButtons buttons,
                                             const QStringList &captions, const QString &caption);

// The shared Yes/No confirmation, every text translated; true only on Yes.
bool ConfirmYesNo(QWidget *parent, const QString &text);

// Starts a new copy of the program without parameters, then closes the window
// through its usual handshake; the new copy does not wait for the old one.
void RestartApplication(QWidget *window, const QString &exeFile);

// The name under which the dark look is known.
inline constexpr char DarkStyleName[] = "Windows10 SlateGray";

// Switches the whole application to the dark slate-grey look.
void ApplyDarkStyle();
