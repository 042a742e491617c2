#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP server on 127.0.0.1 for tests: serves fixed pages by path and
// answers 404 to anything else. Requests are read up to the blank line.
class TLoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit TLoopbackServer(QObject *parent = nullptr);

    bool listen();
    QString url(const QString &path) const;
    // extraHeaders: whole header lines, each ending in CR LF.
    void setPage(const QByteArray &path, const QByteArray &html, const QByteArray &extraHeaders = {});
    // A file to download: sent as an attachment named name, without its
    // length when known is false. A held one sends half its bytes and waits
    // for release(); the rest follows then, and nothing is held any more.
    void setDownload(const QByteArray &path, const QByteArray &name, const QByteArray &bytes, bool known,
                     bool held = false);
    void release();
    // The status line's code and reason for a path ("302 Found"); 200 OK by default.
    void setStatus(const QByteArray &path, const QByteArray &status) { FStatus.insert(path, status); }
    // A page that sends half of itself and then nothing until release().
    void hold(const QByteArray &path) { FHeldPaths.insert(path, true); }
    // A page that sends half of itself and closes the connection, though its
    // length says more.
    void cutShort(const QByteArray &path) { FCutPaths.insert(path, true); }
    // A page answered only after ms milliseconds, as a slow server answers it.
    void answerLate(const QByteArray &path, int ms) { FLate.insert(path, ms); }
    // A page sent without its length, to the connection's end.
    void withoutLength(const QByteArray &path) { FUnknownLength.insert(path, true); }
    // No more connections: what a page asks of it afterwards is refused.
    void close() { FServer.close(); }
    // The request's Cookie header as the browser sent it last, per path.
    QByteArray lastCookie(const QByteArray &path) const { return FCookies.value(path); }
    // The head (request line and headers) of the last request for a path.
    QByteArray lastHead(const QByteArray &path) const { return FHeads.value(path); }
    // A path that answers 401 unless the request logs in as "user:password" (HTTP basic).
    void requireLogin(const QByteArray &path, const QByteArray &userColonPassword) {
        FLogins.insert(path, userColonPassword);
    }
    int requestCount() const { return FRequests; }
    // The requests for one path (without its query) so far.
    int requestCount(const QByteArray &path) const { return FRequestsOf.value(path); }

private:
    void serve(QTcpSocket *socket);

    QTcpServer FServer;
    QHash<QByteArray, QByteArray> FPages;
    QHash<QByteArray, QByteArray> FHeaders;
    QHash<QByteArray, QByteArray> FCookies;
    QHash<QByteArray, QByteArray> FHeads;
    QHash<QByteArray, QByteArray> FLogins;
    QHash<QByteArray, QByteArray> FStatus;
    QHash<QByteArray, bool> FUnknownLength;
    QHash<QByteArray, bool> FHeldPaths;
    QHash<QByteArray, bool> FCutPaths;
    QHash<QByteArray, int> FLate;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> FHeld;
    int FRequests = 0;
    QHash<QByteArray, int> FRequestsOf;
};
