#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TDevToolsTransport;

// The DevTools protocol over one transport: every call gets an id and is
// answered once, by its reply, its error, or the reason nothing can answer it
// any more; events go to whoever listens, with the session they come from.
//
// Every call has a deadline. One to a page (a session) that passes fails
// alone; one to the browser itself means the peer hangs, and the connection
// is lost. Whatever is not the protocol loses it too. Calls left open to a
// page that detaches or crashes are answered at once with that reason.
class TDevToolsConnection : public QObject {
    Q_OBJECT
public:
    using TReply = std::function<void(const QJsonObject &result, const QString &error)>;

    // What a call waits for its answer by default, and a print or a picture of a whole page.
    static constexpr int kDeadlineMs = 30000;
    static constexpr int kLongDeadlineMs = 300000;

    explicit TDevToolsConnection(QObject *parent = nullptr);
    ~TDevToolsConnection() override;

    // Speaks over transport from now on, which it takes (one it had is closed first).
    void attach(TDevToolsTransport *transport);
    bool isOpen() const { return FTransport != nullptr; }
    // The peer has said anything over this transport.
    bool answered() const { return FAnswered; }
    // Sends a call to the browser (no session) or to a page's session; the
    // reply gets the result or the protocol's error message. Sent while
    // closed, it is answered with notOpen, after this returns.
    void send(const QString &method, const QJsonObject &params, const QString &sessionId = QString(),
              TReply reply = {}, int deadlineMs = kDeadlineMs, const QString &notOpen = QString());
    // Lets the transport go and answers every open call with why; before
    // runs first, so that listeners hear of the end before the callers do;
    // closed is told before either.
    void close(const QString &why, const std::function<void()> &before = {});
    // Answers the calls left open to a session with why.
    void failSession(const QString &sessionId, const QString &why);
    // Forgets the calls left open to a session: whoever waits on them is gone.
    void dropSession(const QString &sessionId);
    // How many calls wait for their answer.
    int pendingCalls() const { return int(FPending.size()); }

Q_SIGNALS:
    void event(const QString &sessionId, const QString &method, const QJsonObject &params);
    // The transport closed, the peer broke the protocol or the browser did
    // not answer in time. A handler may close the connection with a better
    // reason; otherwise the open calls are answered with why.
    void lost(const QString &why);
    // The transport is gone, for the reason why.
    void closed(const QString &why);

private:
    void received(const QByteArray &message);
    void lose(const QString &why);
    void checkDeadlines();

    struct TPending {
        TReply reply;
        QString sessionId;
        QString method;
        qint64 deadline = 0;
    };

    TDevToolsTransport *FTransport = nullptr;
    QTimer *FDeadlines;
    QHash<int, TPending> FPending;
    int FNextId = 1;
    bool FAnswered = false;
};
