#pragma once

#include <functional>

class QWidget;

// Runs a command handler; an error it lets escape is shown in a critical
// message box with the error's own message, and the program goes on.
void RunGuarded(QWidget *parent, const std::function<void()> &handler);
