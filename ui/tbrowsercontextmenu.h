#pragma once

#include <QObject>

#include <functional>

class QMenu;
class TBrowserEngine;
class TDevToolsPane;

// The context-menu command ids of the window's own items.
enum : int {
    CmdShowDevTools = 26501,
    CmdHideDevTools = 26502,
    CmdMuteAudio = 26513,
    CmdUnmuteAudio = 26514,
};

// Adds the window's items after the engine's own in a browser's context menu:
// for the main browser the DevTools pane and the sound; for a pop-up only
// its DevTools, in a window of their own (showPopupDevTools).
class TBrowserContextMenu : public QObject {
    Q_OBJECT
public:
    TBrowserContextMenu(TBrowserEngine *engine, TDevToolsPane *pane,
                        std::function<void(int browserId)> showPopupDevTools, QObject *parent);

    void Chromium1BeforeContextMenu(int browserId, QMenu *menu);

private:
    void Chromium1ContextMenuCommand(int browserId, int commandId);

    TBrowserEngine *Chromium1;
    TDevToolsPane *FPane;
    std::function<void(int)> FShowPopupDevTools;
};
