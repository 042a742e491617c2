/*
 * Carries one archive at a time from save(), which records the target in FPath, through offer(),
 * which claims the matching download, to changed(), which reports the end. A filled FPath means a
 * save is outstanding; a set FRequest means its download is already claimed.
 */
#include "engine/twebenginearchive.h"

#include "capture/tbrowserengine.h"

#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

using namespace Qt::Literals::StringLiterals;

TWebEngineArchive::TWebEngineArchive(TBrowserEngine *engine) : QObject(engine), FEngine(engine) {}

void TWebEngineArchive::save(QWebEnginePage *page, const QString &path) {
    if (!page || !FPath.isEmpty()) {
        const QString error = page ? u"another archive is still being saved"_s : u"there is no browser"_s;
        // Queued, so the caller has returned from save() before it hears of the failure; a save
        // under way keeps its FPath.
        QMetaObject::invokeMethod(
            this, [this, error] { Q_EMIT FEngine->ArchiveSaved(error); }, Qt::QueuedConnection);
        return;
    }
    // The engine saves it as a download of the page's own, at an absolute path only.
    FPath = QFileInfo(path).absoluteFilePath();
    // FPath must be set before this call, since offer() refuses downloads while it is empty.
    page->save(FPath, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
}

bool TWebEngineArchive::offer(QWebEngineDownloadRequest *request, const QWebEnginePage *page) {
    if (!request->isSavePageDownload() || !page || request->page() != page || FPath.isEmpty() || FRequest)
        return false;
    FRequest = request;
    const QFileInfo target(FPath);
    // Set before accept(), after which the target is fixed: /a/b.mhtml gives folder /a and name
    // b.mhtml.
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &TWebEngineArchive::changed);
    request->accept();
    changed();
    return true;
}

void TWebEngineArchive::changed() {
    if (!FRequest)
        return;
    const QWebEngineDownloadRequest::DownloadState state = FRequest->state();
    if (state == QWebEngineDownloadRequest::DownloadRequested ||
        state == QWebEngineDownloadRequest::DownloadInProgress)
        return;
    // One end is reported per save, whatever the request signals later.
    FRequest->disconnect(this);
    const QString error = state == QWebEngineDownloadRequest::DownloadCompleted ? QString()
                          : state == QWebEngineDownloadRequest::DownloadCancelled
                              ? u"the archive's download was cancelled"_s
                              : u"the archive could not be saved: "_s + FRequest->interruptReasonString();
    // Both are cleared before the signal, so a handler can start the next save at once.
    FRequest = nullptr;
    FPath.clear();
    Q_EMIT FEngine->ArchiveSaved(error);
}
