#pragma once

#include <QObject>

class QAction;
class QComboBox;
class TBrowserEngine;

// Private messages of the browser host: the DevTools key's answers.
enum : int {
    MsgShowDevTools = 0x8101,
    MsgHideDevTools = 0x8102,
};

// What the browser asks of the window beyond the batch: the address box and
// its history, the DevTools key, and the page's dialogs answered on nobody's
// behalf. The DevTools pane, downloads, permission questions and pop-up
// windows join it here.
class TBrowserHost : public QObject {
    Q_OBJECT
public:
    TBrowserHost(TBrowserEngine *engine, QComboBox *URLCbx, QAction *DevTools1, QObject *parent);
    ~TBrowserHost() override;

    // Puts an address the browser moved to into the address box's list and shows it.
    void AddToAddressHistory(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBrowserEngine *Chromium1;
    QComboBox *URLCbx;
    QAction *DevTools1;
};
