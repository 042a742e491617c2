#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEnginePage;
class QWebEngineView;
class QWidget;
class TBrowserEngine;
class TWebEnginePage;

// The windows the browser's pages open: each in a host widget the program
// gives (TBrowserEngine::PopupRequested), with a view and a page of its own,
// titled, placed and closed as its page asks. A closed host takes its view
// and page with it.
class TWebEnginePopups : public QObject {
    Q_OBJECT
public:
    // Makes a page of the browser's kind for a view, the browser browserId.
    using TPageMaker = std::function<TWebEnginePage *(QWebEngineView *view, int browserId)>;

    TWebEnginePopups(TBrowserEngine *engine, TPageMaker makePage);
    // The pop-ups go with their hosts, before the profile their pages use.
    ~TWebEnginePopups() override;

    // A window for the browser browserId, or null when the program refuses it.
    QWebEnginePage *open(int browserId);
    // Closes every pop-up once the page dialogs they show have returned.
    void closeAll();
    QWebEnginePage *pageOf(int browserId) const;
    bool holds(const QWebEnginePage *page) const;
    // Applies to every pop-up's page.
    void forEachPage(const std::function<void(QWebEnginePage *)> &apply) const;

Q_SIGNALS:
    // A pop-up's host is gone.
    void Closed(int browserId);

private:
    struct TPopup {
        int id = 0;
        QPointer<QWidget> host;
        QWebEngineView *view = nullptr;
        TWebEnginePage *page = nullptr;
    };

    TBrowserEngine *FEngine;
    TPageMaker FMakePage;
    QList<TPopup> FPopups;
};
