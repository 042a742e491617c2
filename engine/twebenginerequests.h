#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineClientCertificateSelection>
#include <QWebEnginePage>

#include <utility>
#include <vector>

class TBrowserEngine;

// The questions the browser's pages ask the user: camera, microphone and
// screen permissions and client certificates. Each is told through the
// engine's signals under a number of its own and waits for its answer; a page
// that goes takes its questions with it.
class TWebEngineRequests : public QObject {
    Q_OBJECT
public:
    explicit TWebEngineRequests(TBrowserEngine *engine);

    // Hears the page's questions from now on.
    void watch(QWebEnginePage *page);
    void answerPermission(int requestId, bool grant);
    // index: the offered certificate chosen, or -1 for none.
    void answerCertificate(int requestId, int index);
    // A request nobody answered is answered with no before its page goes.
    void answerPending();

private:
    struct TPermissionRequest {
        QPointer<QWebEnginePage> page;
        QUrl origin;
        QWebEnginePage::Feature feature = QWebEnginePage::Notifications;
    };

    TBrowserEngine *FEngine;
    QHash<int, TPermissionRequest> FPermissions;
    std::vector<std::pair<int, QWebEngineClientCertificateSelection>> FCertificateRequests;
    int FLastRequestId = 0;
};
