#include "chromium/tchromiumbrowser.h"

#include "app/partfile.h"
#include "capture/captureaddress.h"
#include "chromium/chromiumfiles.h"
#include "chromium/chromiumpageoptions.h"
#include "chromium/devtoolspipe.h"
#include "chromium/tchromiumcapture.h"
#include "chromium/tchromiumscreencast.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a page may keep a question unanswered before its script is
// stopped: far beyond what any page's work between two frames takes.
constexpr int kUnresponsiveMs = 5000;

} // namespace

TChromiumBrowser::TChromiumBrowser(TDevToolsPipe *pipe, QObject *parent)
    : TBrowserEngine(parent), FPipe(pipe), FScreencast(new TChromiumScreencast(this)),
      FCapture(new TChromiumCapture(this, this)),
      FRecording([this](const QString &method, const QJsonObject &params,
                        TDevToolsConnection::TReply reply) { command(method, params, std::move(reply)); },
                 FPipe->connection()) {
    connect(FCapture, &TChromiumCapture::printFinished, this, &TBrowserEngine::PdfPrintFinished);
    connect(FCapture, &TChromiumCapture::archiveSaved, this, &TBrowserEngine::ArchiveSaved);
    connect(FPipe->connection(), &TDevToolsConnection::event, this, &TChromiumBrowser::onBrowserEvent);
    connect(FPipe, &TDevToolsPipe::ended, this, &TChromiumBrowser::onEnded);
}

TChromiumBrowser::~TChromiumBrowser() {
    closePage();
    dropSpare();
}

QString TChromiumBrowser::pageTarget() const {
    return FPage ? FPage->target() : QString();
}

bool TChromiumBrowser::CreateBrowser(QWidget *host) {
    if (!host)
        return false;
    FScreencast->attach(host);
    FBrowserId = 1;
    // The browser stands even when its first page cannot be made: the next load tries again.
    openPage([this](const QString &) { Q_EMIT AfterCreated(FBrowserId); });
    return true;
}

void TChromiumBrowser::openPage(std::function<void(const QString &error)> then) {
    const int serial = ++FPageSerial;
    FOpening = true;
    FOpened = std::move(then);
    // The page made ahead, while the last one loaded, is taken at once;
    // one whose renderer went meanwhile (it may share the renderer of a page
    // that crashed) is of no use, and a fresh one is made.
    if (FSpare) {
        QPointer<TDevToolsSession> spare = std::exchange(FSpare, nullptr);
        spare->disconnect(this);
        QMetaObject::invokeMethod(
            this,
            [this, serial, spare] {
                if (!spare)
                    return;
                if (serial != FPageSerial)
                    return delete spare.data();
                if (spare->isOpen())
                    return adopt(spare);
                delete spare.data();
                makePage(serial);
            },
            Qt::QueuedConnection);
        return;
    }
    makePage(serial);
}

void TChromiumBrowser::makePage(int serial) {
    prepare([this, serial](TDevToolsSession *page, const QString &error) {
        if (serial != FPageSerial)
            return delete page;
        if (!error.isEmpty()) {
            delete page;
            return pageOpened(error);
        }
        adopt(page);
    });
}

void TChromiumBrowser::prepare(std::function<void(TDevToolsSession *page, const QString &error)> done) {
    // A page still being made when this engine goes is closed as it comes.
    const QPointer<TChromiumBrowser> self(this);
    TDevToolsPipe *pipe = FPipe;
    FPipe->send(
        u"Target.createTarget"_s,
        {{u"url"_s, u"about:blank"_s},
         {u"newWindow"_s, true},
         {u"width"_s, FScreencast->size().width()},
         {u"height"_s, FScreencast->size().height()}},
        {}, [this, self, pipe, done](const QJsonObject &created, const QString &error) {
            const QString target = created.value(u"targetId"_s).toString();
            if (!self) {
                if (!target.isEmpty())
                    pipe->send(u"Target.closeTarget"_s, {{u"targetId"_s, target}});
                return;
            }
            if (!error.isEmpty())
                return done(nullptr, error);
            FPipe->send(
                u"Target.attachToTarget"_s, {{u"targetId"_s, target}, {u"flatten"_s, true}}, {},
                [this, self, pipe, done, target](const QJsonObject &attached, const QString &failure) {
                    if (!self)
                        return pipe->send(u"Target.closeTarget"_s, {{u"targetId"_s, target}});
                    if (!failure.isEmpty()) {
                        pipe->send(u"Target.closeTarget"_s, {{u"targetId"_s, target}});
                        return done(nullptr, failure);
                    }
                    // The engine's own: closed with it.
                    const QPointer<TDevToolsSession> page = new TDevToolsSession(
                        FPipe->connection(), target, attached.value(u"sessionId"_s).toString(), this);
                    for (const char *domain : {"Page.enable", "Network.enable", "Inspector.enable"})
                        page->call(QLatin1String(domain));
                    // Every document's answer is looked at before Chromium takes it: one
                    // that is a file (a PDF) would go to its downloads, which are off.
                    // The program's own pages, and local files where Chromium is
                    // another account, are asked of the program.
                    QJsonArray patterns{
                        QJsonObject{{u"resourceType"_s, u"Document"_s}, {u"requestStage"_s, u"Response"_s}},
                        QJsonObject{{u"urlPattern"_s, QString(OwnPagesOrigin() + u"/*"_s)},
                                    {u"requestStage"_s, u"Request"_s}}};
                    if (!FPipe->account().isEmpty())
                        patterns.append(
                            QJsonObject{{u"urlPattern"_s, u"file://*"_s}, {u"requestStage"_s, u"Request"_s}});
                    // Headers for the entry's origin are added to its requests as they go.
                    if (PausesForHeaders(FOptions))
                        patterns.append(
                            QJsonObject{{u"urlPattern"_s, u"*"_s}, {u"requestStage"_s, u"Request"_s}});
                    // Archived, every answer is held for its body; what the page
                    // loads comes from the network, not from a cache or a service
                    // worker, so that the archive holds what was served.
                    if (FRecording.active()) {
                        patterns.append(
                            QJsonObject{{u"urlPattern"_s, u"*"_s}, {u"requestStage"_s, u"Response"_s}});
                        page->call(u"Network.setBypassServiceWorker"_s, {{u"bypass"_s, true}});
                        page->call(u"Network.setCacheDisabled"_s, {{u"cacheDisabled"_s, true}});
                        FRecording.preparePage([page](const QString &method, const QJsonObject &params) {
                            page->call(method, params);
                        });
                    }
                    page->call(u"Fetch.enable"_s, {{u"patterns"_s, patterns},
                                                   {u"handleAuthRequests"_s, !FOptions.user.isEmpty()}});
                    ApplyPageLook(FOptions, page);
                    // Nobody watches: downloads are refused, and told of.
                    FPipe->send(u"Browser.setDownloadBehavior"_s,
                                {{u"behavior"_s, u"deny"_s}, {u"eventsEnabled"_s, true}});
                    // Calls of one session are taken in order: all are in effect by then.
                    page->call(u"Runtime.enable"_s, {},
                               [page, done](const QJsonObject &, const QString &refused) {
                                   // Gone with the engine, or with its page.
                                   if (page)
                                       done(page, refused);
                               });
                });
        });
}

void TChromiumBrowser::adopt(TDevToolsSession *page) {
    FPage = page;
    FInFlight = 0;
    connect(FPage, &TDevToolsSession::event, this, &TChromiumBrowser::onPageEvent);
    connect(FPage, &TDevToolsSession::closed, this, &TChromiumBrowser::onPageClosed);
    FScreencast->show(FPage);
    pageOpened(QString());
}

void TChromiumBrowser::makeSpare() {
    if (FSparing || FSpare || FBrowserId == 0)
        return;
    FSparing = true;
    const int generation = FSpareGeneration;
    prepare([this, generation](TDevToolsSession *page, const QString &error) {
        FSparing = false;
        if (generation != FSpareGeneration || !error.isEmpty())
            return delete page;
        FSpare = page;
        // A page made ahead that is gone, or whose renderer is, is of no use.
        connect(FSpare, &TDevToolsSession::closed, this, &TChromiumBrowser::dropSpare);
    });
}

void TChromiumBrowser::dropSpare() {
    ++FSpareGeneration;
    // Later: this may run inside the spare's own signal.
    if (FSpare)
        std::exchange(FSpare, nullptr)->deleteLater();
}

// The single end of an opening, for success (empty error) and failure alike.
void TChromiumBrowser::pageOpened(const QString &error) {
    FOpening = false;
    // FOpened is emptied before the callback runs, so a callback that opens another page can store
    // a new one without it being overwritten or called twice.
    if (const auto then = std::exchange(FOpened, {}))
        then(error.isEmpty() ? error : u"the page could not be made: "_s + error);
}

void TChromiumBrowser::taint() {
    // The next load gets a page made afresh, made now.
    FClean = false;
    makeSpare();
}

void TChromiumBrowser::closePage(const QString &why) {
    FClean = false;
    ++FPageSerial;
    FPageUsed = false;
    FNavigating = false;
    FSettled = {};
    FScreencast->show(nullptr);
    // Its open calls are forgotten: what the engine was asked is answered here.
    delete std::exchange(FPage, nullptr);
    FCapture->pageGone(why);
    FRecording.pageGone();
}

void TChromiumBrowser::CloseAllBrowsers() {
    if (FBrowserId == 0)
        return;
    TCloseBrowserAction action = TCloseBrowserAction::Close;
    Q_EMIT Close(FBrowserId, &action);
    closePage();
    dropSpare();
    const int id = std::exchange(FBrowserId, 0);
    QMetaObject::invokeMethod(
        this, [this, id] { Q_EMIT BeforeClose(id); }, Qt::QueuedConnection);
}

void TChromiumBrowser::command(const QString &method, const QJsonObject &params,
                               std::function<void(const QJsonObject &, const QString &)> reply,
                               int deadlineMs) {
    if (!FPage) {
        if (reply)
            QMetaObject::invokeMethod(
                this, [reply] { reply({}, u"there is no page"_s); }, Qt::QueuedConnection);
        return;
    }
    const int serial = FPageSerial;
    const QPointer<TChromiumBrowser> self(this);
    FPage->call(
        method, params,
        [this, self, serial, reply](const QJsonObject &result, const QString &error) {
            if (self && serial == FPageSerial && reply)
                reply(result, error);
        },
        deadlineMs);
}

void TChromiumBrowser::evaluate(const QString &expression,
                                std::function<void(const QJsonValue &, const QString &)> reply) {
    const auto answered = std::make_shared<bool>(false);
    command(u"Runtime.evaluate"_s, {{u"expression"_s, expression}, {u"returnByValue"_s, true}},
            [reply, answered](const QJsonObject &result, const QString &error) {
                *answered = true;
                const QJsonObject exception = result.value(u"exceptionDetails"_s).toObject();
                if (error.isEmpty() && !exception.isEmpty()) {
                    // What was thrown, as a console says it ("Error: boom"), else the protocol's word.
                    const QString thrown =
                        exception.value(u"exception"_s).toObject().value(u"description"_s).toString();
                    return reply({}, thrown.isEmpty() ? exception.value(u"text"_s).toString()
                                                      : thrown.section(u'\n', 0, 0));
                }
                reply(result.value(u"result"_s).toObject().value(u"value"_s), error);
            });
    // A script that never yields keeps every question of ours waiting, and
    // the capture with it; stopped, it leaves the page as it shows.
    const int serial = FPageSerial;
    QTimer::singleShot(kUnresponsiveMs, this, [this, answered, serial] {
        if (*answered || serial != FPageSerial || FScriptStopped)
            return;
        FScriptStopped = true;
        taint();
        command(u"Runtime.terminateExecution"_s, {});
        Q_EMIT PageScriptStopped(u"The page's script kept it from answering for %1 s and was stopped"_s.arg(
            kUnresponsiveMs / 1000));
    });
}

void TChromiumBrowser::whenSettled(std::function<void()> then) {
    if (!FPage)
        return then();
    // A page on its way to another document would be captured blank, or as
    // the next one half drawn: its load is waited for.
    if (FNavigating) {
        FSettled = [this, then = std::move(then)] { whenSettled(then); };
        return;
    }
    evaluate(u"document.title"_s, [this, then = std::move(then)](const QJsonValue &title, const QString &) {
        if (!title.toString().isEmpty() && title.toString() != FTitle) {
            FTitle = title.toString();
            Q_EMIT TitleChange(FTitle);
        }
        then();
    });
}

void TChromiumBrowser::LoadURL(const QString &address) {
    // Without a browser, as the embedded engine, nothing at all.
    if (FBrowserId == 0)
        return;
    const QUrl url = UrlOf(address);
    const QString refused = AddressRefusal(url);
    // Chromium has no qrc scheme: the program's own pages are given it under an address it answers.
    const QUrl loaded = ChromiumAddressOf(url);
    FFileEntry.clear();
    FFileFolder.clear();
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        FFileEntry = file.canonicalFilePath();
        FFileFolder = file.isDir() ? FFileEntry : file.canonicalPath();
    }
    FScriptStopped = false;
    FNavigating = false;
    FSettled = {};
    FLoading = true;
    beginAttempt();
    FTitle.clear();
    FRequests = 0;
    FRequestsDone = 0;
    FProgress = 0;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT LoadingStateChange(true); }, Qt::QueuedConnection);
    const auto navigate = [this, url, loaded, refused] {
        // A folder Chromium lists itself, as its own account.
        const QString account = FPipe->account();
        QString failure = refused;
        if (failure.isEmpty() && url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir() &&
            !account.isEmpty() &&
            !AccountMayRead(url.toLocalFile(), FPipe->accountUid(), FPipe->accountGid()))
            failure =
                u"Chromium runs as \"%1\", which cannot list the folder %2"_s.arg(account, url.toLocalFile());
        // Told after the load's start, as every end of a load is.
        if (!failure.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, failure] { failLoad(failure, 0); }, Qt::QueuedConnection);
            return;
        }
        FPageUsed = true;
        FRequested = loaded.toString(QUrl::FullyEncoded);
        command(u"Page.navigate"_s, {{u"url"_s, loaded.toString(QUrl::FullyEncoded)}},
                [this, url](const QJsonObject &result, const QString &error) {
                    if (!FLoading)
                        return;
                    QString errorText = error.isEmpty() ? result.value(u"errorText"_s).toString() : error;
                    // Cut short by a navigation of the last document's.
                    if (FHandedOn && !errorText.isEmpty() &&
                        othersStarted(result.value(u"loaderId"_s).toString()))
                        return loadOnFreshPage();
                    if (!FLoadError.isEmpty())
                        errorText = FLoadError;
                    else if (url.isLocalFile() && errorText == u"net::ERR_ACCESS_DENIED"_s)
                        errorText =
                            u"net::ERR_ACCESS_DENIED: the file %1 cannot be read"_s.arg(url.toLocalFile());
                    if (!errorText.isEmpty())
                        return failLoad(errorText, FHttpStatus >= 400 ? FHttpStatus : 0);
                    FFrameId = result.value(u"frameId"_s).toString();
                    FLoaderId = result.value(u"loaderId"_s).toString();
                    if (handOnTaken())
                        return;
                    // A move within the document loads nothing.
                    if (FLoaderId.isEmpty())
                        finishLoad();
                });
    };
    // A load asked for while a page was on its way stands for every earlier
    // one: what those were waiting for is not theirs any more.
    const int load = ++FLoadSerial;
    auto whenOpen = [this, navigate, load](const QString &error) {
        if (load != FLoadSerial)
            return;
        if (!error.isEmpty())
            return failLoad(error, 0);
        navigate();
    };
    FReopen = [this, whenOpen] {
        closePage();
        openPage(whenOpen);
    };
    // A page on its way is waited for; one that had a load before is made
    // afresh, unless its entry ended clean (loaded, and nothing on it moved,
    // asked or ran on since): then it goes straight on to the next document,
    // whose own load alone counts. The same document under another fragment
    // would not be loaded again, and is loaded on a fresh page.
    FHandedOn = FPageUsed && FClean && FPage && !FNavigating &&
                loaded.adjusted(QUrl::RemoveFragment) != FCommittedUrl.adjusted(QUrl::RemoveFragment);
    FClean = false;
    if (FHandedOn)
        return navigate();
    if (FPageUsed)
        return FReopen();
    if (FOpening) {
        FOpened = [before = std::move(FOpened), whenOpen](const QString &error) {
            if (before)
                before(error);
            whenOpen(error);
        };
        return;
    }
    if (!FPage)
        return openPage(whenOpen);
    navigate();
}

void TChromiumBrowser::beginAttempt() {
    // Only the load event of the document this load commits counts.
    FLoaderId.clear();
    FCommittedLoader.clear();
    FStartedLoaders.clear();
    FLoadError.clear();
    FHttpStatus = 0;
    FServed = false;
    FDocumentRequest.clear();
}

bool TChromiumBrowser::othersStarted(const QString &ours) const {
    // Of two, when ours is not known.
    return ours.isEmpty() ? FStartedLoaders.size() > 1 : FStartedLoaders.size() > FStartedLoaders.count(ours);
}

bool TChromiumBrowser::handOnTaken() {
    if (!FLoading || !FHandedOn || FLoaderId.isEmpty())
        return false;
    // Chromium lets a navigation the old document begins as ours is under
    // way go on beside it, even commit after it, and a dialog it opens then
    // holds the renderer both documents share.
    if (othersStarted(FLoaderId)) {
        loadOnFreshPage();
        return true;
    }
    // Once ours is in, the old document is gone.
    if (FCommittedLoader == FLoaderId) {
        FHandedOn = false;
        FStartedLoaders.clear();
    }
    return false;
}

void TChromiumBrowser::loadOnFreshPage() {
    FHandedOn = false;
    beginAttempt();
    FReopen();
}

void TChromiumBrowser::finishLoad() {
    if (FHttpStatus >= 400)
        return failLoad(u"net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s, FHttpStatus);
    evaluate(u"[document.title, location.href]"_s, [this](const QJsonValue &value, const QString &) {
        if (!FLoading)
            return;
        FLoading = false;
        const QJsonArray page = value.toArray();
        // As the embedded engine: the address stands as the title until the page names one.
        FTitle =
            page.at(0).toString().isEmpty() ? ShownAddress(page.at(1).toString()) : page.at(0).toString();
        if (FServed && FHttpStatus > 0)
            Q_EMIT ResponseStatus(FHttpStatus);
        Q_EMIT LoadingProgressChange(1);
        Q_EMIT TitleChange(FTitle);
        // Ended well: the next load may have this page, unless something moves on it meanwhile.
        FClean = !FScriptStopped;
        Q_EMIT LoadingStateChange(false);
    });
}

void TChromiumBrowser::countRequest(bool done) {
    if (!FLoading)
        return;
    // Picks the counter to raise. With 1 of 4 requests done the line below gives 10 + 80 * 1 / 4 =
    // 30, told as 0.3. If the page then asks for 4 more, it gives 20, which is below FProgress and
    // not told. Multiplying before dividing matters, as these are integers.
    ++(done ? FRequestsDone : FRequests);
    // Chromium tells of no progress of its own: the share of the page's
    // requests answered so far stands for it, and it never goes back.
    const int percent = 10 + 80 * FRequestsDone / qMax(FRequests, 1);
    if (percent > FProgress) {
        FProgress = percent;
        Q_EMIT LoadingProgressChange(percent / 100.0);
    }
}

// Ends a load at most once: later calls find FLoading false. The page is closed before the signals
// go out, so a handler that loads again at once gets a new page and not the failed one.
void TChromiumBrowser::failLoad(const QString &error, int httpStatus) {
    if (!FLoading)
        return;
    FLoading = false;
    // A login nobody gives ends the load with Chromium's "invalid credentials".
    if (error == u"net::ERR_INVALID_AUTH_CREDENTIALS"_s)
        httpStatus = 401;
    // A page left on a failure may hold on to it (a login asked for aborts
    // the next navigation): the next load gets a fresh page.
    closePage();
    Q_EMIT LoadFailed(error, httpStatus);
    Q_EMIT LoadingStateChange(false);
}

void TChromiumBrowser::onBrowserEvent(const QString &sessionId, const QString &method,
                                      const QJsonObject &params) {
    // A frame of another site recorded for the archive: its events are the recording's.
    if (FRecording.frameEvent(sessionId, method, params))
        return;
    // Downloads are the browser's: each page takes those its own frame started.
    if (!sessionId.isEmpty() || method != u"Browser.downloadWillBegin"_s || !FPage ||
        params.value(u"frameId"_s).toString() != FPage->target())
        return;
    taint();
    // The document asked for is the download: no page comes of the load.
    // (One the page starts itself is the page's own.)
    if (FLoading && params.value(u"url"_s).toString() == FRequested)
        FLoadError = notAPage(params.value(u"suggestedFilename"_s).toString());
    QString path;
    const int id = ++FDownloads;
    Q_EMIT DownloadRequested(id, params.value(u"suggestedFilename"_s).toString(), &path);
    if (!path.isEmpty())
        Q_EMIT DownloadUpdated(
            {id, TDownloadState::Failed, 0, -1, path, u"the system's Chromium takes no downloads"_s});
}

void TChromiumBrowser::onPageClosed(const QString &why) {
    // A Chromium that ended is told of once, as such (onEnded).
    if (!FPipe->connection()->isOpen())
        return;
    const bool crashed = why == u"the page's renderer crashed"_s;
    closePage(why);
    // The page made ahead may have shared the renderer that went, or gone
    // with it unseen yet: the next load gets a page made afresh.
    if (crashed)
        dropSpare();
    if (crashed)
        return Q_EMIT RenderProcessGone(u"crashed"_s);
    if (FLoading)
        return failLoad(why, 0);
    Q_EMIT RenderProcessGone(u"was closed"_s);
}

void TChromiumBrowser::onPageEvent(const QString &method, const QJsonObject &params) {
    const QString target = pageTarget();
    if (method == u"Network.responseReceived"_s) {
        // The main frame's own document: its id is the target's.
        if (!FLoading || params.value(u"type"_s).toString() != u"Document"_s ||
            params.value(u"frameId"_s).toString() != target)
            return;
        const QJsonObject response = params.value(u"response"_s).toObject();
        FDocumentRequest = params.value(u"requestId"_s).toString();
        FHttpStatus = response.value(u"status"_s).toInt();
        FServed = QUrl(response.value(u"url"_s).toString()).scheme().startsWith(u"http"_s);
    } else if (method == u"Fetch.authRequired"_s) {
        authRequired(params);
    } else if (method == u"Fetch.requestPaused"_s) {
        if (params.contains(u"responseStatusCode"_s) || params.contains(u"responseErrorReason"_s))
            FRecording.paused(params, [this, params] { responsePaused(params); });
        else
            requestPaused(params);
    } else if (method == u"Target.attachedToTarget"_s) {
        FRecording.attached(params);
    } else if (method == u"Target.detachedFromTarget"_s) {
        FRecording.frameEvent(params.value(u"sessionId"_s).toString(), method, params);
    } else if (method == u"Network.dataReceived"_s) {
        FRecording.networkEvent(method, params);
    } else if (method == u"Network.requestWillBeSent"_s) {
        // A redirect goes on with the request it was.
        if (!params.contains(u"redirectResponse"_s))
            ++FInFlight;
        countRequest(false);
    } else if (method == u"Network.loadingFinished"_s) {
        FRecording.networkEvent(method, params);
        FInFlight = qMax(0, FInFlight - 1);
        countRequest(true);
    } else if (method == u"Network.loadingFailed"_s) {
        FRecording.networkEvent(method, params);
        FInFlight = qMax(0, FInFlight - 1);
        countRequest(true);
        // The document's body broke off after it had begun (cut short, reset);
        // an aborted one was only replaced by the next navigation.
        const QString errorText = params.value(u"errorText"_s).toString();
        if (FLoading && params.value(u"requestId"_s).toString() == FDocumentRequest &&
            !FDocumentRequest.isEmpty() && errorText != u"net::ERR_ABORTED"_s)
            failLoad(errorText, 0);
    } else if (method == u"Page.frameNavigated"_s) {
        const QJsonObject frame = params.value(u"frame"_s).toObject();
        if (!frame.contains(u"parentId"_s)) {
            FCommittedLoader = frame.value(u"loaderId"_s).toString();
            FCommittedUrl = QUrl(frame.value(u"url"_s).toString());
            if (handOnTaken())
                return;
            Q_EMIT AddressChange(ShownAddress(frame.value(u"url"_s).toString()));
        }
    } else if (method == u"Page.frameStartedNavigating"_s) {
        if (FLoading && FHandedOn && params.value(u"frameId"_s).toString() == target) {
            FStartedLoaders.append(params.value(u"loaderId"_s).toString());
            handOnTaken();
        }
    } else if (method == u"Page.frameStartedLoading"_s) {
        if (!FLoading && FPageUsed && params.value(u"frameId"_s).toString() == target) {
            FNavigating = true;
            taint();
        }
    } else if (method == u"Page.frameStoppedLoading"_s || method == u"Page.loadEventFired"_s) {
        if (method == u"Page.loadEventFired"_s && FLoading && !FLoaderId.isEmpty() &&
            FCommittedLoader == FLoaderId)
            finishLoad();
        if (FNavigating &&
            (method == u"Page.loadEventFired"_s || params.value(u"frameId"_s).toString() == target)) {
            FNavigating = false;
            if (const auto then = std::exchange(FSettled, {}))
                then();
        }
    } else if (method == u"Page.javascriptDialogOpening"_s) {
        // The last entry's document asks as it goes (the load is handed on
        // until ours is in): not this entry's to answer.
        if (FLoading && FHandedOn)
            return loadOnFreshPage();
        taint();
        const QString type = params.value(u"type"_s).toString();
        const bool accept = type == u"alert"_s || type == u"beforeunload"_s;
        command(u"Page.handleJavaScriptDialog"_s, {{u"accept"_s, accept}});
        const QString kind = type == u"beforeunload"_s ? u"leave-page question"_s : type;
        const QString answer = type == u"alert"_s          ? u"OK"_s
                               : type == u"beforeunload"_s ? u"leave"_s
                                                           : u"Cancel"_s;
        Q_EMIT JavaScriptDialogAnswered(u"The page's %1 \"%2\" was answered with %3"_s.arg(
            kind, params.value(u"message"_s).toString(), answer));
    }
}

void TChromiumBrowser::responsePaused(const QJsonObject &params) {
    const QString requestId = params.value(u"requestId"_s).toString();
    QString mimeType;
    QString disposition;
    const QJsonArray headers = params.value(u"responseHeaders"_s).toArray();
    for (const QJsonValue &header : headers) {
        const QString name = header.toObject().value(u"name"_s).toString().toLower();
        const QString value = header.toObject().value(u"value"_s).toString();
        if (name == u"content-type"_s)
            mimeType = value.section(u';', 0, 0).trimmed().toLower();
        else if (name == u"content-disposition"_s)
            disposition = value;
    }
    const int status = params.value(u"responseStatusCode"_s).toInt();
    const bool mainFrame = params.value(u"frameId"_s).toString() == pageTarget();
    const QString url = params.value(u"request"_s).toObject().value(u"url"_s).toString();
    // The load's own document, not one the page asks for as it loads (a download it starts).
    const bool loadsDocument = FLoading && FUnattended && mainFrame && FDocumentRequest.isEmpty() &&
                               params.value(u"resourceType"_s).toString() == u"Document"_s;
    if (loadsDocument && status < 300 && mimeType != u"application/pdf"_s &&
        (disposition.trimmed().startsWith(u"attachment"_s, Qt::CaseInsensitive) || !ShownAsPage(mimeType))) {
        command(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, u"Aborted"_s}});
        return failLoad(notAPage(mimeType.isEmpty() ? ServedName(disposition, url) : mimeType), 0);
    }
    if (!loadsDocument || status >= 300 || mimeType != u"application/pdf"_s)
        return command(u"Fetch.continueRequest"_s, {{u"requestId"_s, requestId}});
    // The document came, with its status, though no page is made of it.
    if (status > 0)
        Q_EMIT ResponseStatus(status);
    if (!takenAsDocument(requestId, mimeType, ServedName(disposition, url)))
        return;
    command(
        u"Fetch.getResponseBody"_s, {{u"requestId"_s, requestId}},
        [this, requestId](const QJsonObject &result, const QString &error) {
            command(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, u"Aborted"_s}});
            if (!error.isEmpty())
                return Q_EMIT ServedFileReady(QString(), error);
            const QString body = result.value(u"body"_s).toString();
            deliverServed(result.value(u"base64Encoded"_s).toBool() ? QByteArray::fromBase64(body.toLatin1())
                                                                    : body.toUtf8());
        });
}

QString TChromiumBrowser::notAPage(const QString &what) {
    return u"the address serves a file (%1), not a page"_s.arg(what);
}

bool TChromiumBrowser::takenAsDocument(const QString &requestId, const QString &mimeType,
                                       const QString &name) {
    TServedFile answer = TServedFile::Download;
    Q_EMIT PageIsFile(mimeType, name, &answer);
    if (answer != TServedFile::Take) {
        command(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, u"Aborted"_s}});
        failLoad(notAPage(mimeType), 0);
        return false;
    }
    // The run keeps it as the page: no end of a load follows, the file does.
    FLoading = false;
    return true;
}

void TChromiumBrowser::deliverServed(const QByteArray &bytes) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"served"_s);
    const QString written = folder.isValid() ? WriteFileInPlace(path, bytes) : folder.errorString();
    // The file is there while the handlers run, as the interface says.
    Q_EMIT ServedFileReady(written.isEmpty() ? path : QString(), written);
}

QString TChromiumBrowser::SetCaptureOptions(const TCaptureOptions &options) {
    // A page made before under other options is made again.
    const bool remake = !PagesAlike(options, FOptions);
    FOptions = options;
    FCapture->setPageSetup(options);
    FScreencast->setScaleFactor(options.deviceScaleFactor);
    if (!options.cookies.isEmpty())
        FPipe->addCookies(options.cookies);
    if (remake)
        remakePages();
    return {};
}

void TChromiumBrowser::remakePages() {
    dropSpare();
    if (FPage && !FPageUsed)
        closePage();
}

QString TChromiumBrowser::SetRecorder(TExchangeRecorder *recorder) {
    if (recorder == nullptr)
        FRecording.pageGone();
    const bool remake = FRecording.active() != (recorder != nullptr);
    FRecording.setRecorder(recorder);
    // A page made without the recording's patterns (or with them) is made
    // again, and the one that had a load is not handed on.
    if (remake) {
        FClean = false;
        remakePages();
    }
    return {};
}

int TChromiumBrowser::RequestsInFlight() const {
    return FInFlight;
}

void TChromiumBrowser::Evaluate(const QString &expression, TValueCallback done) {
    FCapture->value(expression, std::move(done));
}

void TChromiumBrowser::authRequired(const QJsonObject &params) {
    // Only the entry's own server is answered.
    command(u"Fetch.continueWithAuth"_s,
            {{u"requestId"_s, params.value(u"requestId"_s)},
             {u"authChallengeResponse"_s,
              LoginAnswer(FOptions, params.value(u"authChallenge"_s).toObject(), QUrl(FRequested))}});
}

void TChromiumBrowser::requestPaused(const QJsonObject &params) {
    const QString requestId = params.value(u"requestId"_s).toString();
    const QString address = params.value(u"request"_s).toObject().value(u"url"_s).toString();
    const QUrl requested(address);
    // Paused for the headers alone: added where the request goes to the entry's origin.
    if (!address.startsWith(OwnPagesOrigin() + u'/') &&
        (!requested.isLocalFile() || FPipe->account().isEmpty())) {
        const QJsonArray headers =
            HeadersFor(FOptions, params.value(u"request"_s).toObject(), QUrl(FRequested));
        if (headers.isEmpty())
            return command(u"Fetch.continueRequest"_s, {{u"requestId"_s, requestId}});
        return command(u"Fetch.continueRequest"_s, {{u"requestId"_s, requestId}, {u"headers"_s, headers}});
    }
    const bool document = params.value(u"resourceType"_s).toString() == u"Document"_s &&
                          params.value(u"frameId"_s).toString() == pageTarget();
    const QMimeDatabase types;
    const auto refuse = [this, requestId, document](const QString &why) {
        if (document && FLoading)
            FLoadError = why;
        command(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, u"AccessDenied"_s}});
    };
    if (address.startsWith(OwnPagesOrigin() + u'/')) {
        const QString path = QUrl(address).path();
        QFile page(u":"_s + path);
        if (!page.open(QIODevice::ReadOnly))
            return refuse(u"the program has no page qrc:%1"_s.arg(path));
        return handOver(requestId, page.readAll(),
                        types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name());
    }
    const QUrl url(address);
    const QString path = url.isLocalFile() ? QFileInfo(url.toLocalFile()).canonicalFilePath() : QString();
    // What the load names, and its folder's files, are read by the program;
    // anything else, a folder, or a file that is not there is Chromium's own
    // to read as its account, or to report.
    const bool named = !path.isEmpty() && !QFileInfo(path).isDir() &&
                       (path == FFileEntry ||
                        (!FFileFolder.isEmpty() &&
                         path.startsWith(FFileFolder.endsWith(u'/') ? FFileFolder : FFileFolder + u'/')));
    // A file Chromium can read is read by Chromium, as any browser reads it
    // (an archive opens only so).
    if (!named || AccountMayRead(path, FPipe->accountUid(), FPipe->accountGid()))
        return command(u"Fetch.continueRequest"_s, {{u"requestId"_s, requestId}});
    if (const QString refused = AddressRefusal(QUrl::fromLocalFile(path)); !refused.isEmpty())
        return refuse(refused);
    QByteArray bytes;
    if (const QString error = ReadHandedFile(path, &bytes); !error.isEmpty())
        return refuse(u"%1: the file %2 cannot be read"_s.arg(error, path));
    const QString mimeType = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    // A PDF the load names is the document, as a served one is: handed to
    // Chromium, it would go to its downloads.
    if (document && FLoading && FUnattended && mimeType == u"application/pdf"_s) {
        if (!takenAsDocument(requestId, mimeType, QFileInfo(path).fileName()))
            return;
        command(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, u"Aborted"_s}});
        return deliverServed(bytes);
    }
    handOver(requestId, bytes, mimeType);
}

void TChromiumBrowser::handOver(const QString &requestId, const QByteArray &body, const QString &mimeType) {
    QJsonArray headers;
    // A type the name does not tell is Chromium's to tell from the bytes, as it does for a file.
    if (mimeType != u"application/octet-stream"_s)
        headers.append(QJsonObject{{u"name"_s, u"Content-Type"_s}, {u"value"_s, mimeType}});
    command(u"Fetch.fulfillRequest"_s, {{u"requestId"_s, requestId},
                                        {u"responseCode"_s, 200},
                                        {u"responseHeaders"_s, headers},
                                        {u"body"_s, QString::fromLatin1(body.toBase64())}});
}

void TChromiumBrowser::onEnded(const QString &reason) {
    // Every page of that Chromium is gone; the next load makes a new one.
    const bool had = FPage != nullptr;
    closePage(u"the page ended with Chromium (%1)"_s.arg(reason));
    dropSpare();
    if (FOpening)
        return pageOpened(reason);
    if (had)
        Q_EMIT RenderProcessGone(u"ended with Chromium (%1)"_s.arg(reason));
}

void TChromiumBrowser::ExecuteJavaScript(const QString &script) {
    if (FPage)
        command(u"Runtime.evaluate"_s, {{u"expression"_s, script}});
}

void TChromiumBrowser::RenewPage() {
    // Not under a print: it would go with the page.
    if (!FPage || FCapture->printing())
        return;
    closePage();
    // Made now, the next page is not made on the next entry's time.
    openPage({});
}

void TChromiumBrowser::SetPdfPrintOptions(bool landscape, bool printBackground) {
    FCapture->setPrintOptions(landscape, printBackground);
}

void TChromiumBrowser::PrintToPDF(const QString &path) {
    FCapture->print(path);
}

void TChromiumBrowser::AbandonPrint() {
    FCapture->abandonPrint();
}

void TChromiumBrowser::CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) {
    FCapture->screenshot(request, std::move(done));
}

void TChromiumBrowser::MeasurePage(TSizeCallback done) {
    FCapture->measure(std::move(done));
}

void TChromiumBrowser::GetSource(TSourceCallback callback) {
    FCapture->source(std::move(callback));
}

void TChromiumBrowser::SaveArchive(const QString &path) {
    FCapture->archive(path);
}
