/*
 * Narrows a connection that others may share to one page: calls go out under the page's session
 * id, and only events bearing that id are passed on. FWhyClosed is the whole open or closed state;
 * the first reason written to it stays and answers later calls.
 */
#include "chromium/devtoolssession.h"

using namespace Qt::Literals::StringLiterals;

TDevToolsSession::TDevToolsSession(TDevToolsConnection *connection, const QString &targetId,
                                   const QString &sessionId, QObject *parent)
    : QObject(parent), FConnection(connection), FTarget(targetId), FId(sessionId) {
    connect(connection, &TDevToolsConnection::event, this, &TDevToolsSession::received);
    connect(connection, &TDevToolsConnection::closed, this, &TDevToolsSession::end);
}

TDevToolsSession::~TDevToolsSession() {
    if (FConnection && FConnection->isOpen()) {
        if (isOpen())
            FConnection->send(u"Target.closeTarget"_s, {{u"targetId"_s, FTarget}});
        FConnection->dropSession(FId);
    }
}

void TDevToolsSession::call(const QString &method, const QJsonObject &params,
                            TDevToolsConnection::TReply reply, int deadlineMs) {
    // A refused call is answered from the event loop, so reply does not run inside call(); a
    // session deleted first takes the queued answer with it.
    if (!isOpen() || !FConnection || !FConnection->isOpen()) {
        if (reply)
            QMetaObject::invokeMethod(
                this, [reply, why = isOpen() ? u"the page was closed"_s : FWhyClosed] { reply({}, why); },
                Qt::QueuedConnection);
        return;
    }
    FConnection->send(method, params, FId, std::move(reply), deadlineMs);
}

void TDevToolsSession::close() {
    if (!isOpen())
        return;
    // Set before failSession(), so a call made from one of those replies is refused, and a detach
    // event that follows finds the page ended and emits no closed.
    FWhyClosed = u"the page was closed"_s;
    if (FConnection && FConnection->isOpen()) {
        FConnection->send(u"Target.closeTarget"_s, {{u"targetId"_s, FTarget}});
        FConnection->failSession(FId, FWhyClosed);
    }
}

// A detach names its session in params, so it is matched there, ahead of the filter on sessionId.
void TDevToolsSession::received(const QString &sessionId, const QString &method, const QJsonObject &params) {
    // The connection has answered the page's open calls by now.
    if (method == u"Target.detachedFromTarget"_s && params.value(u"sessionId"_s).toString() == FId)
        return end(u"the page was closed"_s);
    if (sessionId != FId || !isOpen())
        return;
    if (method == u"Inspector.targetCrashed"_s)
        return end(u"the page's renderer crashed"_s);
    Q_EMIT event(method, params);
}

void TDevToolsSession::end(const QString &why) {
    if (!isOpen())
        return;
    FWhyClosed = why;
    Q_EMIT closed(why);
}
