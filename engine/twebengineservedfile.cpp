/*
 * Waits after an aborted load for the page to offer a file, and fetches the file if the program
 * takes it. hold() starts the wait; release() drops it, a timeout ends the load as failed, and
 * offer() stops it and asks through PageIsFile. A taken file goes to a temporary folder, and
 * changed() reports the outcome through ServedFileReady.
 */
#include "engine/twebengineservedfile.h"

#include <QTimer>
#include <QWebEngineDownloadRequest>

using namespace Qt::Literals::StringLiterals;

TWebEngineServedFile::TWebEngineServedFile(TBrowserEngine *engine)
    : QObject(engine), FEngine(engine), FWait(new QTimer(this)) {
    FWait->setSingleShot(true);
    FWait->setInterval(kOfferWaitMs);
    connect(FWait, &QTimer::timeout, this, [this] { endLoad(u"net::ERR_ABORTED"_s); });
}

TWebEngineServedFile::~TWebEngineServedFile() {
    // The download writes into a folder that is deleted with this object.
    if (FRequest && !FRequest->isFinished())
        FRequest->cancel();
}

void TWebEngineServedFile::hold() {
    FWait->start();
}

void TWebEngineServedFile::release() {
    FWait->stop();
}

// The timer is the only state: once it has fired or an offer has come, this is false.
bool TWebEngineServedFile::holding() const {
    return FWait->isActive();
}

void TWebEngineServedFile::endLoad(const QString &error) {
    Q_EMIT FEngine->LoadFailed(error, 0);
    Q_EMIT FEngine->LoadingStateChange(false);
}

bool TWebEngineServedFile::offer(QWebEngineDownloadRequest *request) {
    FWait->stop();
    const QString mimeType = request->mimeType();
    // With nobody connected this stands, and the download is left to the caller.
    TServedFile answer = TServedFile::Download;
    Q_EMIT FEngine->PageIsFile(mimeType, request->suggestedFileName(), &answer);
    // Not accepted during this call, the engine refuses the download.
    if (answer != TServedFile::Take) {
        endLoad(u"the address serves a file (%1), not a page"_s.arg(mimeType));
        return answer == TServedFile::Refuse;
    }
    FFolder = std::make_unique<QTemporaryDir>();
    if (!FFolder->isValid()) {
        Q_EMIT FEngine->ServedFileReady(QString(),
                                        u"no temporary folder for the file: "_s + FFolder->errorString());
        return true;
    }
    FRequest = request;
    // Folder and name must be set before accept(). The fixed name lets changed() find the file
    // whatever the site calls it.
    request->setDownloadDirectory(FFolder->path());
    request->setDownloadFileName(u"served"_s);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &TWebEngineServedFile::changed);
    request->accept();
    return true;
}

void TWebEngineServedFile::changed() {
    // The state tells first; isFinished() follows it later.
    if (!FRequest || FRequest->state() == QWebEngineDownloadRequest::DownloadRequested ||
        FRequest->state() == QWebEngineDownloadRequest::DownloadInProgress)
        return;
    QWebEngineDownloadRequest *request = FRequest;
    // Cleared and disconnected before the signal, so that one download is reported once.
    FRequest = nullptr;
    request->disconnect(this);
    const bool whole = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
    const QString error = whole ? QString()
                          : request->state() == QWebEngineDownloadRequest::DownloadCancelled
                              ? u"the file's download was cancelled"_s
                              : u"the file's download failed: "_s + request->interruptReasonString();
    // The path holds only during this emit, so a receiver must connect directly and read or move
    // the file before it returns. Either the path or the error is empty, never both.
    Q_EMIT FEngine->ServedFileReady(whole ? FFolder->filePath(u"served"_s) : QString(), error);
    // The handler has taken what it needs.
    FFolder.reset();
}
