#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>

class QComboBox;
class TBrowserEngine;

// What the main browser shows the window beyond the batch: the address box
// and its history, the link under the mouse (over the page's bottom-left
// corner, as browsers show it, so that no message gives way to it), and the
// page's dialogs answered on nobody's behalf. The DevTools pane, the context
// menu, downloads, permission questions, certificates and pop-up windows are
// components of their own beside it.
class TBrowserHost : public QObject {
    Q_OBJECT
public:
    // browserArea: where the page is shown; tell: panel 2 and, on the command line, stderr.
    TBrowserHost(TBrowserEngine *engine, QComboBox *URLCbx, QWidget *browserArea,
                 std::function<void(const QString &)> tell, QObject *parent);
    ~TBrowserHost() override;

    // Puts an address the browser moved to into the address box's list and shows it.
    void AddToAddressHistory(const QString &url);
    // The address of the link under the mouse; hidden when empty.
    QLabel *hoveredLink() const { return FHoveredLink; }
    // While a run captures with another engine, the address box follows
    // that engine's page and its dialogs are told of; with none, the address
    // box shows the browser's own page again.
    void followRun(TBrowserEngine *runEngine);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHoveredLink(const QString &url);

    TBrowserEngine *Chromium1;
    TBrowserEngine *FRunEngine = nullptr;
    QComboBox *URLCbx;
    std::function<void(const QString &)> FTell;
    // The address the browser's own page was last at.
    QString FAddress;
    // A child of the browser area, which the close handshake deletes.
    QPointer<QLabel> FHoveredLink;
};
