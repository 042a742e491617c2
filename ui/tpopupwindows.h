#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class TBrowserEngine;

// The windows a page opens (window.open, target=_blank) and the DevTools
// windows of those pop-ups. Each is a top-level window of ours with the
// application's icon, owned by the main window so none outlives it, placed
// and sized as the page asks within the screen. Once kMaxPopups are open the
// pages' window.open gives null until one closes.
class TPopupWindows : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPopups = 20;
    // No page makes a window smaller than this on a side.
    static constexpr int kMinPopupSide = 100;

    // tell: a message for the user (panel 2, stderr on the command line);
    // closing: whether the main window is closing.
    TPopupWindows(TBrowserEngine *engine, QWidget *window, std::function<void(const QString &)> tell,
                  std::function<bool()> closing, QObject *parent);

    int count() const { return int(FPopups.size()); }
    // Opens, or raises, the separate "DevTools" window of a pop-up.
    void ShowDevToolsWindow(int browserId);

private:
    void sayRefused();
    void PopupRequested(int browserId, QWidget **host);
    void PopupLoaded(QWidget *host);
    void PopupGeometryRequested(QWidget *host, const QRect &geometry);
    void popupsChanged();

    TBrowserEngine *Chromium1;
    QWidget *FWindow;
    std::function<void(const QString &)> FTell;
    std::function<bool()> FClosing;
    QHash<int, QPointer<QWidget>> FPopups;
    QHash<int, QPointer<QWidget>> FDevTools;
    // The limit has been said since it was last reached.
    bool FRefusalSaid = false;
};
