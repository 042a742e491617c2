#pragma once

#include "capture/tbrowserengine.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWebEngineDownloadRequest;

// The profile's downloads. The engine writes an accepted download under its
// part name ("<path>.download") and gives it its name once it is whole; a
// place the user chooses while it runs takes it over when both are done. One
// that fails or is cancelled leaves nothing behind, part file included. The
// engine reports through its own signals.
class TWebEngineDownloads : public QObject {
    Q_OBJECT
public:
    explicit TWebEngineDownloads(TBrowserEngine *engine);
    ~TWebEngineDownloads() override;

    // A download one of the engine's pages asks for.
    void requested(QWebEngineDownloadRequest *request);
    void setPath(int id, const QString &path);
    void cancel(int id);
    // Every download still going is cancelled and its part file removed.
    void cancelAll();

private:
    struct TDownload {
        QPointer<QWebEngineDownloadRequest> request;
        // Where the engine writes it, and where it goes in the end.
        QString proposed;
        QString path;
        bool confirmed = false;
    };

    void changed(int id);
    void commit(int id);
    void end(int id, TDownloadState state, const QString &error = QString());
    void report(int id, TDownloadState state, const QString &error = QString());

    TBrowserEngine *FEngine;
    QHash<int, TDownload> FDownloads;
};
