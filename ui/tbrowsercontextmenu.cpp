/*
 * Extends the context menu an engine is about to show and carries out the item chosen. Each item
 * remembers the browser it was made for and its command id, and hands both to
 * Chromium1ContextMenuCommand when triggered. Both steps tell the main browser from a pop-up by
 * comparing ids.
 */
#include "ui/tbrowsercontextmenu.h"

#include "capture/tbrowserengine.h"
#include "ui/tdevtoolspane.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

TBrowserContextMenu::TBrowserContextMenu(TBrowserEngine *engine, TDevToolsPane *pane,
                                         std::function<void(int)> showPopupDevTools, QObject *parent)
    : QObject(parent), Chromium1(engine), FPane(pane), FShowPopupDevTools(std::move(showPopupDevTools)) {
    // The connection must be direct: the items have to be in the menu before the signal returns to
    // the engine.
    connect(engine, &TBrowserEngine::ContextMenuRequested, this,
            &TBrowserContextMenu::Chromium1BeforeContextMenu, Qt::DirectConnection);
}

void TBrowserContextMenu::Chromium1BeforeContextMenu(int browserId, QMenu *menu) {
    const auto add = [this, browserId, menu](const QString &caption, int commandId) {
        QAction *item = menu->addAction(caption);
        connect(item, &QAction::triggered, this,
                [this, browserId, commandId] { Chromium1ContextMenuCommand(browserId, commandId); });
    };
    if (browserId != Chromium1->BrowserId()) {
        add(u"Show DevTools"_s, CmdShowDevTools);
        return;
    }
    menu->addSeparator();
    // The state is read each time a menu is built, so the caption names the change the click will
    // make.
    if (FPane->shown())
        add(u"Hide DevTools"_s, CmdHideDevTools);
    else
        add(u"Show DevTools"_s, CmdShowDevTools);
    if (Chromium1->AudioMuted())
        add(u"Unmute audio"_s, CmdUnmuteAudio);
    else
        add(u"Mute audio"_s, CmdMuteAudio);
}

void TBrowserContextMenu::Chromium1ContextMenuCommand(int browserId, int commandId) {
    if (browserId != Chromium1->BrowserId()) {
        if (commandId == CmdShowDevTools)
            FShowPopupDevTools(browserId);
        return;
    }
    switch (commandId) {
    case CmdShowDevTools:
        FPane->postShow(true);
        break;
    case CmdHideDevTools:
        FPane->postHide();
        break;
    case CmdMuteAudio:
        Chromium1->SetAudioMuted(true);
        break;
    case CmdUnmuteAudio:
        Chromium1->SetAudioMuted(false);
        break;
    }
}
