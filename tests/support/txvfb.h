#pragma once

#include <QProcess>

// A virtual X display of the test's own, for the tests that drive the window
// as a person does: there the window counts as watched, so the questions it
// asks a person (save dialogs, permission and certificate questions, a page's
// alert) are shown rather than answered on nobody's behalf. The display ends
// with the object.
class TXvfb {
public:
    // Starts it and points DISPLAY and QT_QPA_PLATFORM at it.
    bool start();
    ~TXvfb();

private:
    QProcess FServer;
};
