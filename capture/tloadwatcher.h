#pragma once

#include "capture/tbrowserengine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

// Watches one load of a page at a time on an engine, for the window's run
// and the batch alike: whether the page loaded or why it could not be had
// (refused, HTTP error, a file that is no page), the time it is given, and
// a served PDF that is taken as the document. What the page was called,
// where it ended and what the engine did to it unasked are kept for the
// entry.
class TLoadWatcher : public QObject {
    Q_OBJECT
public:
    explicit TLoadWatcher(QObject *parent = nullptr);

    // The engine the next load goes to; what the one before had under way is forgotten.
    void useEngine(TBrowserEngine *engine);
    // The time a load is given from its start until finish() (a save the
    // caller counts in may follow the load); timedOut follows once it has passed.
    void setTimeout(int timeoutMs);
    int timeout() const;
    // Whether a page that turns out to be a file is offered to the run at
    // all (nobody watches it), and whether the output has pages, so that a
    // served PDF is taken; off, the engine hands the file on as a download.
    void setServedFiles(bool offered, std::function<bool()> outputHasPages);

    // Loads the address. A page still loading the load before gets a fresh
    // page first: over a load that never ended an engine may report neither
    // the start nor the end of the next one.
    void load(const QString &address);
    // A fresh page for the next load: the renderer of the page before, and
    // whatever it still does, goes.
    void renewPage();
    // The entry is done (saved, failed, given up): nothing more of this load is told.
    void finish();
    // Stops the load's clock, as when its save begins.
    void stopClock();
    bool clockRunning() const;

    bool watching() const { return FWatching; }
    // The load ended well (loaded, or its served PDF is in).
    bool pageLoaded() const { return FLoaded; }
    // The main frame is loading, as the engine last said, watched or not.
    bool engineLoading() const { return FEngineLoading; }
    QString address() const { return FAddress; }
    QString title() const { return FTitle; }
    QString finalAddress() const { return FFinalAddress; }
    int httpStatus() const { return FHttpStatus; }
    // What the engine did to the page unasked (a script stopped), for the entry's record.
    QString note() const { return FNote; }

Q_SIGNALS:
    void loaded();
    // The page cannot be had: why, as a user reads it.
    void failed(const QString &reason);
    void timedOut();
    // The address served a PDF, taken as the page.
    void servedPdf(const QByteArray &pdf);
    // The page's renderer went while the entry was watched.
    void pageGone(const QString &reason);

private:
    void loadingStateChange(bool isLoading);
    void pageIsFile(const QString &mimeType, const QString &suggestedName, TServedFile *answer);
    void servedFileReady(const QString &path, const QString &error);
    void fail(const QString &reason);

    QPointer<TBrowserEngine> FEngine;
    QTimer *FClock;
    bool FOffered = false;
    std::function<bool()> FOutputHasPages;
    bool FWatching = false;
    bool FLoaded = false;
    bool FEngineLoading = false;
    bool FServedWanted = false;
    QString FAddress;
    QString FTitle;
    QString FFinalAddress;
    QString FLoadError;
    QString FNote;
    int FHttpStatus = 0;
};
