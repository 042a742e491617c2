#pragma once

#include <QtGlobal>

class QAbstractButton;
class QMenu;

// ShowDropDownMenu's rule: a click on a button whose menu closed less than
// 100 ms ago is the click that closed it, and opens nothing.
class TDropDownGate {
public:
    static constexpr qint64 kReopenMs = 100;

    // Whether the pair's menu may open now; a refusal forgets the pair.
    bool mayOpen(const void *button, const void *menu, qint64 nowMs);
    // The pair's menu has just closed.
    void closed(const void *button, const void *menu, qint64 nowMs);

private:
    const void *FButton = nullptr;
    const void *FMenu = nullptr;
    qint64 FClosedAt = 0;
};

// Opens the menu under the button's bottom-left corner, unless the gate says
// this click only closed it; the gate hears when it closes.
void ShowDropDownMenu(QAbstractButton *button, QMenu *menu, TDropDownGate &gate);
