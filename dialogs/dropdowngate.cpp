/*
 * Makes a second click on a drop-down button close its menu instead of reopening it.
 * ShowDropDownMenu asks the gate, pops the menu up and reports its hiding back to the gate, with
 * both times taken from one monotonic clock. The gate is held by reference, so it must outlive the
 * shown menu.
 */
#include "dialogs/dropdowngate.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMenu>

namespace {

qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

bool TDropDownGate::mayOpen(const void *button, const void *menu, qint64 nowMs) {
    if (button == FButton && menu == FMenu && nowMs - FClosedAt < kReopenMs) {
        // With a closing at 500, a click at 540 is refused, but another at 580 opens the menu.
        FButton = nullptr;
        FMenu = nullptr;
        return false;
    }
    return true;
}

void TDropDownGate::closed(const void *button, const void *menu, qint64 nowMs) {
    FButton = button;
    FMenu = menu;
    FClosedAt = nowMs;
}

void ShowDropDownMenu(QAbstractButton *button, QMenu *menu, TDropDownGate &gate) {
    if (!gate.mayOpen(button, menu, nowMs()))
        return;
    // Each showing connects anew, so the connection must end after one hiding or the handlers
    // would pile up.
    QObject::connect(
        menu, &QMenu::aboutToHide, button, [button, menu, &gate] { gate.closed(button, menu, nowMs()); },
        Qt::SingleShotConnection);
    menu->popup(button->mapToGlobal(button->rect().bottomLeft()));
}
