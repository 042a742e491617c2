#include "chromium/chromiumrecording.h"

#include "capture/exchangerecorder.h"

#include <QJsonArray>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Longer bodies, or bodies of no stated length, are streamed rather than read
// in one message.
constexpr qint64 kReadWhole = 8 << 20;

QList<THttpHeader> headerList(const QJsonArray &headers) {
    QList<THttpHeader> list;
    for (const QJsonValue &header : headers)
        list.append({header.toObject().value(u"name"_s).toString().toUtf8(),
                     header.toObject().value(u"value"_s).toString().toUtf8()});
    return list;
}

QList<THttpHeader> headerList(const QJsonObject &headers) {
    QList<THttpHeader> list;
    for (auto it = headers.begin(); it != headers.end(); ++it)
        list.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    return list;
}

QByteArray headerValue(const QList<THttpHeader> &headers, const QByteArray &name) {
    for (const THttpHeader &header : headers)
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            return header.value;
    return {};
}

QByteArray bodyBytes(const QJsonObject &result, const QString &field, bool base64) {
    const QString body = result.value(field).toString();
    return base64 ? QByteArray::fromBase64(body.toLatin1()) : body.toUtf8();
}

TExchange exchangeOf(const QJsonObject &params) {
    const QJsonObject request = params.value(u"request"_s).toObject();
    TExchange exchange;
    exchange.url = request.value(u"url"_s).toString();
    exchange.method = request.value(u"method"_s).toString().toLatin1();
    exchange.requestHeaders = headerList(request.value(u"headers"_s).toObject());
    const QJsonArray entries = request.value(u"postDataEntries"_s).toArray();
    for (const QJsonValue &entry : entries)
        exchange.requestBody +=
            QByteArray::fromBase64(entry.toObject().value(u"bytes"_s).toString().toLatin1());
    if (entries.isEmpty())
        exchange.requestBody = request.value(u"postData"_s).toString().toUtf8();
    exchange.status = params.value(u"responseStatusCode"_s).toInt();
    exchange.statusText = params.value(u"responseStatusText"_s).toString().toUtf8();
    exchange.responseHeaders = headerList(params.value(u"responseHeaders"_s).toArray());
    exchange.time = QDateTime::currentDateTimeUtc();
    return exchange;
}

} // namespace

void TChromiumRecording::paused(const QJsonObject &params, std::function<void()> then) {
    pausedIn(FCommand, params, std::move(then));
}

void TChromiumRecording::pausedIn(const TCommand &command, const QJsonObject &params,
                                  std::function<void()> then) {
    const QString url = params.value(u"request"_s).toObject().value(u"url"_s).toString();
    const QString scheme = QUrl(url).scheme();
    // Only what a server answered; an answer that failed has nothing to keep.
    if (!FRecorder || (scheme != u"http"_s && scheme != u"https"_s) ||
        !params.contains(u"responseStatusCode"_s))
        return then();
    const TExchange exchange = exchangeOf(params);
    if (headerValue(exchange.responseHeaders, "content-disposition")
            .trimmed()
            .toLower()
            .startsWith("attachment"))
        return then();
    const int handle = FRecorder->open(exchange);
    const QString requestId = params.value(u"requestId"_s).toString();
    const int status = exchange.status;
    // No body to read: a redirect, or an answer that has none.
    const bool redirect =
        status >= 300 && status < 400 && !headerValue(exchange.responseHeaders, "location").isEmpty();
    if (redirect || status == 204 || status == 304 || exchange.method == "HEAD") {
        FRecorder->close(handle, TBodyEnd::Whole);
        return then();
    }
    bool known = false;
    const qint64 length = headerValue(exchange.responseHeaders, "content-length").toLongLong(&known);
    const bool encoded = !headerValue(exchange.responseHeaders, "content-encoding").isEmpty();
    // A stated length is of the body as sent: decoded, it may be longer.
    if (known && !encoded && length <= kReadWhole)
        return readWhole(command, handle, requestId, std::move(then));
    if (known && encoded && length <= kReadWhole / 8)
        return readWhole(command, handle, requestId, std::move(then));
    // A document's body never comes as a stream (the browser, not the page, reads it): read whole.
    if (!known && params.value(u"resourceType"_s).toString() == u"Document"_s)
        return readWhole(command, handle, requestId, std::move(then));
    const QString networkId = params.value(u"networkId"_s).toString();
    command(u"Network.streamResourceContent"_s, {{u"requestId"_s, networkId}},
            [this, handle, networkId, then](const QJsonObject &result, const QString &error) {
                if (!FRecorder)
                    return then();
                if (!error.isEmpty()) {
                    // Nothing of the body can be had: the answer is kept without it.
                    FRecorder->close(handle, TBodyEnd::BrokenOff);
                    return then();
                }
                FRecorder->append(handle, bodyBytes(result, u"bufferedData"_s, true));
                FStreams.insert(networkId, handle);
                then();
            });
}

void TChromiumRecording::readWhole(const TCommand &command, int handle, const QString &requestId,
                                   std::function<void()> then) {
    command(u"Fetch.getResponseBody"_s, {{u"requestId"_s, requestId}},
            [this, handle, then](const QJsonObject &result, const QString &error) {
                if (FRecorder) {
                    if (error.isEmpty())
                        FRecorder->append(
                            handle, bodyBytes(result, u"body"_s, result.value(u"base64Encoded"_s).toBool()));
                    FRecorder->close(handle, error.isEmpty() ? TBodyEnd::Whole : TBodyEnd::BrokenOff);
                }
                then();
            });
}

void TChromiumRecording::networkEvent(const QString &method, const QJsonObject &params) {
    if (FStreams.isEmpty() || !FRecorder)
        return;
    const QString id = params.value(u"requestId"_s).toString();
    const auto found = FStreams.constFind(id);
    if (found == FStreams.constEnd())
        return;
    if (method == u"Network.dataReceived"_s) {
        FRecorder->append(*found, bodyBytes(params, u"data"_s, true));
    } else if (method == u"Network.loadingFinished"_s || method == u"Network.loadingFailed"_s) {
        FRecorder->close(*found,
                         method == u"Network.loadingFinished"_s ? TBodyEnd::Whole : TBodyEnd::BrokenOff);
        FStreams.remove(id);
    }
}

TChromiumRecording::TCommand TChromiumRecording::frameCommand(const QString &sessionId) const {
    return [connection = FConnection, sessionId](const QString &method, const QJsonObject &params,
                                                 TDevToolsConnection::TReply reply) {
        if (connection)
            connection->send(method, params, sessionId, std::move(reply));
    };
}

void TChromiumRecording::preparePage(
    const std::function<void(const QString &method, const QJsonObject &params)> &call) {
    if (!FRecorder)
        return;
    // Held until they are told what to record: frames of other sites and
    // workers, whose requests the page's session does not see once anything
    // is attached.
    call(u"Target.setAutoAttach"_s, {{u"autoAttach"_s, true},
                                     {u"waitForDebuggerOnStart"_s, true},
                                     {u"flatten"_s, true},
                                     {u"filter"_s, QJsonArray{QJsonObject{{u"type"_s, u"iframe"_s}},
                                                              QJsonObject{{u"type"_s, u"worker"_s}}}}});
}

void TChromiumRecording::attached(const QJsonObject &params) {
    const QString session = params.value(u"sessionId"_s).toString();
    if (session.isEmpty() || !FConnection)
        return;
    const TCommand send = frameCommand(session);
    if (FRecorder) {
        FFrames.insert(session);
        send(u"Network.enable"_s, {}, {});
        send(u"Network.setCacheDisabled"_s, {{u"cacheDisabled"_s, true}}, {});
        send(u"Fetch.enable"_s,
             {{u"patterns"_s,
               QJsonArray{QJsonObject{{u"urlPattern"_s, u"*"_s}, {u"requestStage"_s, u"Response"_s}}}}},
             {});
        preparePage([&send](const QString &method, const QJsonObject &p) { send(method, p, {}); });
    }
    send(u"Runtime.runIfWaitingForDebugger"_s, {}, {});
}

bool TChromiumRecording::frameEvent(const QString &sessionId, const QString &method,
                                    const QJsonObject &params) {
    if (!FFrames.contains(sessionId))
        return false;
    if (method == u"Fetch.requestPaused"_s) {
        const TCommand send = frameCommand(sessionId);
        const QString requestId = params.value(u"requestId"_s).toString();
        pausedIn(send, params, [send, requestId] {
            send(u"Fetch.continueRequest"_s, {{u"requestId"_s, requestId}}, {});
        });
    } else if (method == u"Target.attachedToTarget"_s) {
        attached(params);
    } else if (method == u"Target.detachedFromTarget"_s) {
        FFrames.remove(params.value(u"sessionId"_s).toString());
    } else {
        networkEvent(method, params);
    }
    return true;
}

void TChromiumRecording::pageGone() {
    FFrames.clear();
    if (FRecorder)
        for (const int handle : std::as_const(FStreams))
            FRecorder->close(handle, TBodyEnd::BrokenOff);
    FStreams.clear();
}
