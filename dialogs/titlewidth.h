#pragma once

class QDialog;

// Widens a dialog so that a window manager can show its whole title beside
// its buttons: short texts otherwise make boxes so narrow that the title is
// cut ("Confir…ation"). Call before the dialog is shown; never wider than
// most of the screen.
void FitTitle(QDialog *dialog);
