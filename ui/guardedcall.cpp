/*
 * Runs the handler and turns an escaping TAppError or std::exception into a modal critical message
 * box; an exception of another type passes on to the caller.
 */
#include "ui/guardedcall.h"

#include "app/apperror.h"

#include <QGuiApplication>
#include <QMessageBox>

void RunGuarded(QWidget *parent, const std::function<void()> &handler) {
    try {
        handler();
    } catch (const TAppError &e) {
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), e.message());
    } catch (const std::exception &e) {
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(),
                              QString::fromLocal8Bit(e.what()));
    }
}
