/*
 * Passes the permission and client certificate requests of watched pages to the engine as signals
 * and carries the answers back. Each request is stored under a number, and the signal hands that
 * number out. An answer removes the entry before it tells Qt WebEngine, so a second answer to the
 * same number finds nothing. Permission entries also go when the page withdraws the request or is
 * destroyed.
 */
#include "engine/twebenginerequests.h"

#include "capture/tbrowserengine.h"

#include <algorithm>

namespace {

// A feature outside the four capture kinds, such as geolocation, gives 0; its request is still
// announced and still waits for an answer.
int permissionBits(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
        return MediaDeviceAudio;
    case QWebEnginePage::MediaVideoCapture:
        return MediaDeviceVideo;
    case QWebEnginePage::MediaAudioVideoCapture:
        return MediaDeviceAudio | MediaDeviceVideo;
    // Qt WebEngine shares the whole screen; it has no capture of one window.
    case QWebEnginePage::DesktopVideoCapture:
        return MediaDesktopVideo;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return MediaDesktopAudio | MediaDesktopVideo;
    default:
        return 0;
    }
}

} // namespace

TWebEngineRequests::TWebEngineRequests(TBrowserEngine *engine) : QObject(engine), FEngine(engine) {}

// Call it once for a page: a second call would connect again and announce each request twice.
void TWebEngineRequests::watch(QWebEnginePage *page) {
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                const int id = ++FLastRequestId;
                // Stored before the signal goes out, so that a handler may answer during the emit
                // and find the entry.
                FPermissions.insert(id, {page, origin, feature});
                Q_EMIT FEngine->PermissionRequested(id, origin, permissionBits(feature));
            });
    connect(page, &QWebEnginePage::featurePermissionRequestCanceled, this,
            [this, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                // Qt names a withdrawn request by origin and feature, not by our number, so the
                // entry has to be searched for.
                for (auto it = FPermissions.begin(); it != FPermissions.end(); ++it) {
                    if (it->page == page && it->origin == origin && it->feature == feature) {
                        const int id = it.key();
                        FPermissions.erase(it);
                        Q_EMIT FEngine->PermissionRequestCanceled(id);
                        return;
                    }
                }
            });
    // A page that goes takes its questions with it: nobody is asked them any more.
    connect(page, &QObject::destroyed, this, [this] {
        // The QPointers to the destroyed page are already null here, so a null page marks the
        // entries to drop.
        for (auto it = FPermissions.begin(); it != FPermissions.end();) {
            if (it->page) {
                ++it;
                continue;
            }
            const int id = it.key();
            it = FPermissions.erase(it);
            Q_EMIT FEngine->PermissionRequestCanceled(id);
        }
    });
    connect(page, &QWebEnginePage::selectClientCertificate, this,
            [this](QWebEngineClientCertificateSelection selection) {
                const int id = ++FLastRequestId;
                // The load waits while a copy of the selection lives, and this one keeps it
                // waiting. Both kinds share the counter: after permission 1 a certificate request
                // is 2.
                FCertificateRequests.emplace_back(id, selection);
                Q_EMIT FEngine->ClientCertificateRequested(id, selection.host().host(),
                                                           selection.certificates());
            });
}

void TWebEngineRequests::answerPermission(int requestId, bool grant) {
    // An unknown number yields a default entry with a null page, so it ends like a page that is
    // gone: nothing is called.
    const TPermissionRequest request = FPermissions.take(requestId);
    if (request.page)
        request.page->setFeaturePermission(request.origin, request.feature,
                                           grant ? QWebEnginePage::PermissionGrantedByUser
                                                 : QWebEnginePage::PermissionDeniedByUser);
}

void TWebEngineRequests::answerCertificate(int requestId, int index) {
    const auto it = std::find_if(FCertificateRequests.begin(), FCertificateRequests.end(),
                                 [requestId](const auto &request) { return request.first == requestId; });
    if (it == FCertificateRequests.end())
        return;
    QWebEngineClientCertificateSelection selection = it->second;
    FCertificateRequests.erase(it);
    const QList<QSslCertificate> offered = selection.certificates();
    // With three certificates offered, 0 to 2 select one; -1 or 3 selects none.
    if (index >= 0 && index < offered.size())
        selection.select(offered.at(index));
    else
        selection.selectNone();
}

void TWebEngineRequests::answerPending() {
    for (auto &request : FCertificateRequests)
        request.second.selectNone();
    // The counter is not reset, so a late answer to an old number cannot hit a newer request.
    FCertificateRequests.clear();
    FPermissions.clear();
}
