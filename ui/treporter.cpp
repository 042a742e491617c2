#include "ui/treporter.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

TReporter::TReporter(QWidget *window) : QObject(window), FWindow(window) {}

void TReporter::line(const QString &text) {
    // One line each, whatever line breaks the text holds.
    QString flat = text;
    flat.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');
    std::fprintf(stderr, "glintpage: %s\n", qPrintable(flat));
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
