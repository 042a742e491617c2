#include "engine/twebenginedownloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

using namespace Qt::Literals::StringLiterals;

TWebEngineDownloads::TWebEngineDownloads(TBrowserEngine *engine) : QObject(engine), FEngine(engine) {}

TWebEngineDownloads::~TWebEngineDownloads() {
    cancelAll();
}

namespace {

// Where Qt WebEngine keeps a download until it is whole.
QString partFile(const QString &path) {
    return path + u".download"_s;
}

} // namespace

void TWebEngineDownloads::requested(QWebEngineDownloadRequest *request) {
    // Answered here or never: Qt WebEngine refuses a request nobody accepted
    // during this signal.
    QString path;
    Q_EMIT FEngine->DownloadRequested(request->id(), request->suggestedFileName(), &path);
    if (path.isEmpty())
        return;
    const QFileInfo proposed(path);
    // A folder that cannot be made fails the download, which says why.
    QDir().mkpath(proposed.absolutePath());
    request->setDownloadDirectory(proposed.absolutePath());
    request->setDownloadFileName(proposed.fileName());
    const int id = request->id();
    FDownloads.insert(id, {request, proposed.absoluteFilePath(), proposed.absoluteFilePath(), false});
    const auto update = [this, id] { changed(id); };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, update);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, update);
    request->accept();
}

void TWebEngineDownloads::changed(int id) {
    const auto it = FDownloads.constFind(id);
    if (it == FDownloads.cend() || !it->request)
        return;
    QWebEngineDownloadRequest *request = it->request;
    switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
        break;
    case QWebEngineDownloadRequest::DownloadInProgress:
        report(id, TDownloadState::InProgress);
        break;
    case QWebEngineDownloadRequest::DownloadCompleted:
        // Until its place is confirmed the whole file waits under its part name.
        if (it->confirmed)
            commit(id);
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        end(id, TDownloadState::Cancelled);
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        end(id, TDownloadState::Failed, request->interruptReasonString());
        break;
    }
}

void TWebEngineDownloads::setPath(int id, const QString &path) {
    const auto it = FDownloads.find(id);
    if (it == FDownloads.end())
        return;
    it->path = path;
    it->confirmed = true;
    if (it->request && it->request->state() == QWebEngineDownloadRequest::DownloadCompleted)
        commit(id);
}

void TWebEngineDownloads::commit(int id) {
    const TDownload download = FDownloads.value(id);
    if (download.path != download.proposed) {
        // The place was confirmed in the save dialog, so a file already there is replaced.
        if (QFileInfo::exists(download.path) && !QFile::remove(download.path))
            return end(id, TDownloadState::Failed, u"the file already there could not be replaced"_s);
        QFile whole(download.proposed);
        if (!whole.rename(download.path))
            return end(id, TDownloadState::Failed, whole.errorString());
    }
    report(id, TDownloadState::Completed);
    FDownloads.remove(id);
}

void TWebEngineDownloads::cancel(int id) {
    const auto it = FDownloads.constFind(id);
    if (it == FDownloads.cend())
        return;
    if (it->request && !it->request->isFinished())
        it->request->cancel(); // stateChanged ends it
    else
        end(id, TDownloadState::Cancelled);
}

void TWebEngineDownloads::cancelAll() {
    const QList<int> ids = FDownloads.keys();
    for (int id : ids)
        cancel(id);
}

void TWebEngineDownloads::end(int id, TDownloadState state, const QString &error) {
    const auto it = FDownloads.constFind(id);
    if (it == FDownloads.cend())
        return;
    const bool whole = it->request && it->request->state() == QWebEngineDownloadRequest::DownloadCompleted;
    if (it->request)
        it->request->disconnect(this);
    // The engine writes only at the place first proposed; a place chosen
    // later is only ever written by the final move.
    QFile::remove(partFile(it->proposed));
    if (whole)
        QFile::remove(it->proposed);
    report(id, state, error);
    FDownloads.remove(id);
}

void TWebEngineDownloads::report(int id, TDownloadState state, const QString &error) {
    const TDownload download = FDownloads.value(id);
    TDownloadUpdate update;
    update.id = id;
    update.state = state;
    update.path = download.path;
    update.error = error;
    if (download.request) {
        update.received = download.request->receivedBytes();
        update.total = download.request->totalBytes() > 0 ? download.request->totalBytes() : -1;
    }
    Q_EMIT FEngine->DownloadUpdated(update);
}
