/*
 * Sends a message one of two ways: unattended, as a line through SayLine; otherwise error and
 * notice open a modal box and return once the user has closed it, while failure then does nothing.
 */
#include "ui/treporter.h"

#include "app/programoutput.h"

#include <QGuiApplication>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

TReporter::TReporter(QWidget *window) : QObject(window), FWindow(window) {}

void TReporter::line(const QString &text) {
    SayLine(text);
}

void TReporter::error(const QString &title, const QString &text) {
    if (FUnattended)
        return line(title + u": "_s + text);
    QMessageBox::critical(FWindow, title, text);
}

void TReporter::notice(const QString &text) {
    if (FUnattended)
        return line(text);
    QMessageBox::information(FWindow, QGuiApplication::applicationName(), text);
}

void TReporter::failure(const QString &text) {
    if (FUnattended)
        line(text);
}
