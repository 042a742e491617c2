/*
 * Opens a page's pop-up windows and keeps a list of them until they go. open() gets a host widget
 * from the program, puts a view and a page into it and relays the page's signals through the
 * engine, each with its host. An entry leaves FPopups only when its host is destroyed, and Closed
 * follows. The other methods walk that list.
 */
#include "engine/twebenginepopups.h"

#include "capture/tbrowserengine.h"
#include "engine/twebenginepage.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>

TWebEnginePopups::TWebEnginePopups(TBrowserEngine *engine, TPageMaker makePage)
    : QObject(engine), FEngine(engine), FMakePage(std::move(makePage)) {}

TWebEnginePopups::~TWebEnginePopups() {
    for (const TPopup &popup : std::as_const(FPopups))
        delete popup.host;
}

QWebEnginePage *TWebEnginePopups::open(int browserId) {
    QWidget *host = nullptr;
    // The receiver answers through the pointer during the emit, so its slot must run directly;
    // with nobody connected host stays null.
    Q_EMIT FEngine->PopupRequested(browserId, &host);
    if (!host)
        return nullptr;
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    TPopup popup;
    popup.id = browserId;
    popup.host = host;
    popup.view = new QWebEngineView(host);
    popup.page = FMakePage(popup.view, browserId);
    host->layout()->addWidget(popup.view);
    FPopups.append(popup);
    // The window goes with its host; its page with its view.
    connect(host, &QObject::destroyed, this, [this, browserId] {
        // Matched by id: the entry's QPointer to the host is already null when destroyed is
        // emitted.
        FPopups.removeIf([browserId](const TPopup &p) { return p.id == browserId; });
        Q_EMIT Closed(browserId);
    });
    TBrowserEngine *engine = FEngine;
    connect(popup.page, &QWebEnginePage::titleChanged, this,
            [engine, host](const QString &title) { Q_EMIT engine->PopupTitleChange(host, title); });
    connect(popup.page, &QWebEnginePage::urlChanged, this,
            [engine, host, page = popup.page](const QUrl &url) {
                // The address stands in only while the page has no title.
                if (page->title().isEmpty())
                    Q_EMIT engine->PopupTitleChange(host, url.toDisplayString());
            });
    connect(popup.page, &QWebEnginePage::geometryChangeRequested, this,
            [engine, host](const QRect &geometry) { Q_EMIT engine->PopupGeometryRequested(host, geometry); });
    connect(popup.page, &QWebEnginePage::loadFinished, this,
            [engine, host] { Q_EMIT engine->PopupLoaded(host); });
    connect(popup.page, &QWebEnginePage::windowCloseRequested, host, &QWidget::close);
    return popup.page;
}

void TWebEnginePopups::closeAll() {
    for (const TPopup &popup : std::as_const(FPopups)) {
        // The close below is posted, so a host deleted on close cannot remove its entry from the
        // list during this walk.
        popup.page->dismissDialogs();
        // After the dialogs' own loops have returned.
        if (popup.host)
            QMetaObject::invokeMethod(popup.host, &QWidget::close, Qt::QueuedConnection);
    }
}

QWebEnginePage *TWebEnginePopups::pageOf(int browserId) const {
    for (const TPopup &popup : FPopups) {
        if (popup.id == browserId)
            return popup.page;
    }
    return nullptr;
}

bool TWebEnginePopups::holds(const QWebEnginePage *page) const {
    return std::any_of(FPopups.cbegin(), FPopups.cend(), [page](const TPopup &p) { return p.page == page; });
}

// apply must not open or delete a pop-up, as that changes the list being walked.
void TWebEnginePopups::forEachPage(const std::function<void(QWebEnginePage *)> &apply) const {
    for (const TPopup &popup : FPopups)
        apply(popup.page);
}
