#pragma once

#include <QObject>

class QWidget;

// Tells the user what went wrong or what happened: in message boxes on the
// window, or, once the run is an unattended one (a command line), one line
// each on stderr, where someone reading the output finds it.
class TReporter : public QObject {
    Q_OBJECT
public:
    explicit TReporter(QWidget *window);

    // Chosen once, when the command line is found valid.
    void setUnattended() { FUnattended = true; }
    bool unattended() const { return FUnattended; }

    // A modal error box, or a line on stderr.
    void error(const QString &title, const QString &text);
    // A modal information box, or a line on stderr.
    void notice(const QString &text);
    // A capture failure shown in the status bar: it also goes to stderr when
    // nobody watches the window.
    void failure(const QString &text);
    // A line on stderr, whoever watches.
    static void line(const QString &text);

private:
    QWidget *FWindow;
    bool FUnattended = false;
};
