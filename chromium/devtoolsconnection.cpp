#include "chromium/devtoolsconnection.h"

#include "chromium/devtoolstransport.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

TDevToolsConnection::TDevToolsConnection(QObject *parent) : QObject(parent), FDeadlines(new QTimer(this)) {
    FDeadlines->setInterval(250);
    connect(FDeadlines, &QTimer::timeout, this, &TDevToolsConnection::checkDeadlines);
}

TDevToolsConnection::~TDevToolsConnection() {
    delete std::exchange(FTransport, nullptr);
}

void TDevToolsConnection::attach(TDevToolsTransport *transport) {
    close(u"the connection was replaced"_s);
    FTransport = transport;
    FTransport->setParent(this);
    FAnswered = false;
    connect(FTransport, &TDevToolsTransport::message, this, &TDevToolsConnection::received);
    connect(FTransport, &TDevToolsTransport::closed, this, &TDevToolsConnection::lose);
}

void TDevToolsConnection::send(const QString &method, const QJsonObject &params, const QString &sessionId,
                               TReply reply, int deadlineMs, const QString &notOpen) {
    if (!FTransport) {
        if (reply)
            QMetaObject::invokeMethod(
                this,
                [reply, why = notOpen.isEmpty() ? u"there is no connection"_s : notOpen] { reply({}, why); },
                Qt::QueuedConnection);
        return;
    }
    const int id = FNextId++;
    QJsonObject message{{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
    if (!sessionId.isEmpty())
        message.insert(u"sessionId"_s, sessionId);
    FPending.insert(id,
                    {std::move(reply), sessionId, method, QDateTime::currentMSecsSinceEpoch() + deadlineMs});
    if (!FDeadlines->isActive())
        FDeadlines->start();
    FTransport->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void TDevToolsConnection::received(const QByteArray &message) {
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &parsed);
    const QJsonObject object = document.object();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() ||
        (!object.value(u"id"_s).isDouble() && !object.value(u"method"_s).isString()))
        return lose(u"Chromium's answer is not the DevTools protocol: \"%1\""_s.arg(
            QString::fromUtf8(message.left(60))));
    FAnswered = true;
    if (object.contains(u"id"_s)) {
        // An answer to no open call (one given up) is nobody's.
        const TReply reply = FPending.take(object.value(u"id"_s).toInt()).reply;
        if (!reply)
            return;
        const QJsonObject error = object.value(u"error"_s).toObject();
        reply(object.value(u"result"_s).toObject(),
              error.isEmpty() ? QString() : error.value(u"message"_s).toString(u"the command failed"_s));
        return;
    }
    const QString sessionId = object.value(u"sessionId"_s).toString();
    const QString method = object.value(u"method"_s).toString();
    const QJsonObject params = object.value(u"params"_s).toObject();
    // A page that is gone answers nothing more.
    if (method == u"Target.detachedFromTarget"_s)
        failSession(params.value(u"sessionId"_s).toString(), u"the page was closed"_s);
    else if (method == u"Inspector.targetCrashed"_s)
        failSession(sessionId, u"the page's renderer crashed"_s);
    Q_EMIT event(sessionId, method, params);
}

void TDevToolsConnection::failSession(const QString &sessionId, const QString &why) {
    if (sessionId.isEmpty())
        return;
    QList<TReply> open;
    for (auto it = FPending.begin(); it != FPending.end();) {
        if (it->sessionId == sessionId) {
            open.append(std::move(it->reply));
            it = FPending.erase(it);
        } else {
            ++it;
        }
    }
    for (const TReply &reply : std::as_const(open)) {
        if (reply)
            reply({}, why);
    }
}

void TDevToolsConnection::dropSession(const QString &sessionId) {
    for (auto it = FPending.begin(); it != FPending.end();) {
        if (it->sessionId == sessionId)
            it = FPending.erase(it);
        else
            ++it;
    }
}

void TDevToolsConnection::checkDeadlines() {
    if (FPending.isEmpty())
        return FDeadlines->stop();
    // A long answer still coming in is an answer: a busy machine may take a
    // while to hand over a picture of a whole page.
    if (FTransport && FTransport->receiving())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<int> late;
    for (auto it = FPending.cbegin(); it != FPending.cend(); ++it) {
        if (it->deadline > now)
            continue;
        // The browser itself no longer answers: nothing of it can be trusted.
        if (it->sessionId.isEmpty())
            return lose(u"Chromium did not answer %1 in time"_s.arg(it->method));
        late.append(it.key());
    }
    for (const int id : std::as_const(late)) {
        const TPending pending = FPending.take(id);
        if (pending.reply)
            pending.reply({}, u"the page did not answer %1 in time"_s.arg(pending.method));
    }
}

void TDevToolsConnection::lose(const QString &why) {
    TDevToolsTransport *const gone = FTransport;
    if (!gone)
        return;
    Q_EMIT lost(why);
    // A handler may have closed it, and even opened another (Chromium
    // started again): that one is not lost.
    if (FTransport == gone)
        close(why);
}

void TDevToolsConnection::close(const QString &why, const std::function<void()> &before) {
    if (!FTransport)
        return;
    // Deleted later: this may run inside the transport's own signal.
    FTransport->close();
    FTransport->disconnect(this);
    FTransport->deleteLater();
    FTransport = nullptr;
    FDeadlines->stop();
    const QHash<int, TPending> open = std::exchange(FPending, {});
    Q_EMIT closed(why);
    if (before)
        before();
    for (const TPending &pending : open) {
        if (pending.reply)
            pending.reply({}, why);
    }
}
