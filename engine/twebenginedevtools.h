#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The DevTools of the browsers (the main one, and the pop-ups), each in the
// host widget it was opened in, on the browsers' profile.
class TWebEngineDevTools : public QObject {
    Q_OBJECT
public:
    TWebEngineDevTools(QWebEngineProfile *profile, QObject *parent);

    // Opens the DevTools of page in host (again, where they were elsewhere);
    // inspectClicked inspects the element of its last context menu.
    void show(int browserId, QWebEnginePage *page, QWidget *host, bool inspectClicked);
    void close(int browserId, QWebEnginePage *page);
    // The browser went: its DevTools with it.
    void forget(int browserId) { FTools.remove(browserId); }

Q_SIGNALS:
    // The DevTools closed themselves (their own close button).
    void closedThemselves(int browserId);

private:
    QWebEngineProfile *FProfile;
    QHash<int, QPointer<QWebEngineView>> FTools;
};
