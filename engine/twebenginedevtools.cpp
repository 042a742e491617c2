#include "engine/twebenginedevtools.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

TWebEngineDevTools::TWebEngineDevTools(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent), FProfile(profile) {}

void TWebEngineDevTools::show(int browserId, QWebEnginePage *page, QWidget *host, bool inspectClicked) {
    if (!page || !host)
        return;
    QPointer<QWebEngineView> &tools = FTools[browserId];
    if (!tools || tools->parentWidget() != host) {
        delete tools;
        if (!host->layout()) {
            auto *layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        tools = new QWebEngineView(host);
        tools->setPage(new QWebEnginePage(FProfile, tools));
        // Their own close button asks to close their window: they go as the
        // menu item would take them away.
        connect(
            tools->page(), &QWebEnginePage::windowCloseRequested, this,
            [this, browserId] { Q_EMIT closedThemselves(browserId); }, Qt::QueuedConnection);
        host->layout()->addWidget(tools);
        page->setDevToolsPage(tools->page());
    }
    // Qt WebEngine inspects only where the last context menu was opened.
    if (inspectClicked)
        page->triggerAction(QWebEnginePage::InspectElement);
}

void TWebEngineDevTools::close(int browserId, QWebEnginePage *page) {
    QPointer<QWebEngineView> tools = FTools.take(browserId);
    if (page)
        page->setDevToolsPage(nullptr);
    delete tools;
}
