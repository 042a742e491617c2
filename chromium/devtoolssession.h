#pragma once

#include "chromium/devtoolsconnection.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

// One page of the browser, attached over a connection: its calls, and its
// events alone. When the page is closed, crashes or detaches, or the
// connection is lost, its open calls are answered with the reason, closed
// is told once, and every later call is answered with that reason too.
class TDevToolsSession : public QObject {
    Q_OBJECT
public:
    TDevToolsSession(TDevToolsConnection *connection, const QString &targetId, const QString &sessionId,
                     QObject *parent = nullptr);
    // Closes the page; its open calls are forgotten, unanswered: their
    // callers are going with it.
    ~TDevToolsSession() override;

    QString target() const { return FTarget; }
    QString id() const { return FId; }
    bool isOpen() const { return FWhyClosed.isEmpty(); }

    void call(const QString &method, const QJsonObject &params = {}, TDevToolsConnection::TReply reply = {},
              int deadlineMs = TDevToolsConnection::kDeadlineMs);
    // Closes the page: its open calls are answered with "the page was closed".
    void close();

Q_SIGNALS:
    void event(const QString &method, const QJsonObject &params);
    // The page went (closed, crashed, detached) or its connection did.
    void closed(const QString &why);

private:
    void received(const QString &sessionId, const QString &method, const QJsonObject &params);
    void end(const QString &why);

    QPointer<TDevToolsConnection> FConnection;
    QString FTarget;
    QString FId;
    QString FWhyClosed;
};
