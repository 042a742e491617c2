#pragma once

#include "capture/tbrowserengine.h"

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

class QTimer;
class QWebEngineDownloadRequest;

// An address that serves a file the engine does not show (a PDF, an archive):
// the engine ends its load as aborted and only then offers the file as a
// download. An unattended run holds the end of such a load; a file the page
// offers meanwhile is the page, and is told of through PageIsFile and, when
// taken, fetched into a temporary file (ServedFileReady). Nothing offered
// within kOfferWaitMs: the load failed, as the engine said.
class TWebEngineServedFile : public QObject {
    Q_OBJECT
public:
    static constexpr int kOfferWaitMs = 5000;

    explicit TWebEngineServedFile(TBrowserEngine *engine);
    ~TWebEngineServedFile() override;

    // The load asked for ended aborted: its end waits for a file.
    void hold();
    // Another navigation began: the load was only cut short.
    void release();
    bool holding() const;
    // A download the page asks for while its load is held: true when the run
    // took it as the page or refused it; otherwise the load has ended as
    // failed, and the download is for whoever answers downloads.
    bool offer(QWebEngineDownloadRequest *request);

private:
    void changed();
    void endLoad(const QString &error);

    TBrowserEngine *FEngine;
    QTimer *FWait;
    QPointer<QWebEngineDownloadRequest> FRequest;
    std::unique_ptr<QTemporaryDir> FFolder;
};
