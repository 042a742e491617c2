#pragma once

#include <QObject>

#include <functional>

class QComboBox;
class TBrowserEngine;

// What the main browser shows the window beyond the batch: the address box
// and its history, the link under the mouse, and the page's dialogs answered
// on nobody's behalf. The DevTools pane, the context menu, downloads,
// permission questions, certificates and pop-up windows are components of
// their own beside it.
class TBrowserHost : public QObject {
    Q_OBJECT
public:
    // showStatusText: panel 2; tell: panel 2 and, on the command line, stderr.
    TBrowserHost(TBrowserEngine *engine, QComboBox *URLCbx,
                 std::function<void(const QString &)> showStatusText,
                 std::function<void(const QString &)> tell, QObject *parent);
    ~TBrowserHost() override;

    // Puts an address the browser moved to into the address box's list and shows it.
    void AddToAddressHistory(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBrowserEngine *Chromium1;
    QComboBox *URLCbx;
};
