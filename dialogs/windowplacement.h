#pragma once

class QWidget;

// Places a window of fixed size in the middle of the screen its parent is
// on (the primary screen without a parent), rather than over the parent.
void CentreOnScreen(QWidget *window);
