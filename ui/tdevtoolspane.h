#pragma once

#include <QObject>

class QAction;
class QSplitter;
class QWidget;
class TBrowserEngine;

// Private messages of the DevTools pane.
enum : int {
    MsgShowDevTools = 0x8101,
    MsgHideDevTools = 0x8102,
};

// The main browser's DevTools in the pane at the right of the window: the
// "DevTools" menu item, F12 anywhere in the program, and the context menu's
// items. Showing and hiding go through the pane's messages, so a request made
// from inside an engine event is carried out after it.
class TDevToolsPane : public QObject {
    Q_OBJECT
public:
    TDevToolsPane(TBrowserEngine *engine, QWidget *window, QSplitter *Splitter2, QWidget *DevTools,
                  QAction *DevTools1, QObject *parent);
    ~TDevToolsPane() override;

    bool shown() const;
    // Posts the pane's messages; inspectClicked inspects the element of the
    // last context menu.
    void postShow(bool inspectClicked);
    void postHide();

    void ShowDevToolsPane(bool inspectClicked);
    void HideDevToolsPane();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void DevTools1Click();

    TBrowserEngine *Chromium1;
    QWidget *FWindow;
    QSplitter *Splitter2;
    QWidget *DevTools;
    QAction *DevTools1;
};
