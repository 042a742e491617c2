#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class TBrowserEngine;

// The page saved as one MHTML archive. Qt WebEngine saves it as a download of
// the page's own, which the browser hands here (offer); the end is told
// through TBrowserEngine::ArchiveSaved. One archive at a time.
class TWebEngineArchive : public QObject {
    Q_OBJECT
public:
    explicit TWebEngineArchive(TBrowserEngine *engine);

    // Saves the page at path; page null: there is no browser.
    void save(QWebEnginePage *page, const QString &path);
    // Takes the page's own download of the archive asked for; false for any other.
    bool offer(QWebEngineDownloadRequest *request, const QWebEnginePage *page);

private:
    void changed();

    TBrowserEngine *FEngine;
    QString FPath;
    QPointer<QWebEngineDownloadRequest> FRequest;
};
