/*
 * Answers HTTP requests from hash tables keyed by path, which a test may change between requests.
 * Each socket gathers its bytes until the headers are complete, then serve() builds the answer,
 * applying the login, status, range, length and delay set for the path. A held answer keeps its
 * socket and remaining bytes until release(). Everything runs on the event loop, so the test has
 * to keep it running while a client waits.
 */
#include "tloopbackserver.h"

#include <QTcpSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TLoopbackServer::TLoopbackServer(QObject *parent) : QObject(parent) {
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TLoopbackServer::listen() {
    // With no port given the system picks a free one, so url() is right only after this has
    // succeeded.
    return FServer.listen(QHostAddress::LocalHost);
}

QString TLoopbackServer::url(const QString &path) const {
    return u"http://127.0.0.1:%1%2"_s.arg(FServer.serverPort()).arg(path);
}

void TLoopbackServer::setPage(const QByteArray &path, const QByteArray &html,
                              const QByteArray &extraHeaders) {
    FPages.insert(path, html);
    FHeaders.insert(path, extraHeaders);
}

void TLoopbackServer::setDownload(const QByteArray &path, const QByteArray &name, const QByteArray &bytes,
                                  bool known, bool held) {
    setPage(path, bytes,
            "Content-Disposition: attachment; filename=\"" + name +
                "\"\r\nContent-Type: application/octet-stream\r\n");
    // Both flags are written even when false, so setting a path again clears its earlier ones.
    FUnknownLength.insert(path, !known);
    FHeldPaths.insert(path, held);
}

void TLoopbackServer::release() {
    for (const auto &[socket, rest] : std::as_const(FHeld)) {
        // The client may have left meanwhile, and its socket is deleted on disconnecting.
        if (!socket)
            continue;
        socket->write(rest);
        socket->disconnectFromHost();
    }
    FHeld.clear();
    FHeldPaths.clear();
}

void TLoopbackServer::serve(QTcpSocket *socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    ++FRequests;
    const QByteArray method = request.split(' ').value(0);
    QByteArray path = request.split(' ').value(1);
    // A page asked for with a query it was not given under is the page.
    if (!FPages.contains(path) && FPages.contains(path.left(path.indexOf('?'))))
        path = path.left(path.indexOf('?'));
    // Counts, heads and cookies are filed under the path settled above: with only "/a" set,
    // "/a?x=1" counts for "/a", while an unknown path keeps its query.
    ++FRequestsOf[path];
    QByteArray range;
    FHeads.insert(path, request.left(request.indexOf("\r\n\r\n")));
    bool loggedIn = false;
    // Names are compared in lower case but values are cut from the original line, as Base64
    // depends on case; trimmed() drops the CR that splitting at LF leaves.
    for (const QByteArray &line : request.split('\n')) {
        if (line.toLower().startsWith("cookie:"))
            FCookies.insert(path, line.mid(7).trimmed());
        if (line.toLower().startsWith("range: bytes="))
            range = line.mid(13).trimmed();
        if (line.toLower().startsWith("authorization: basic "))
            loggedIn = QByteArray::fromBase64(line.mid(21).trimmed()) == FLogins.value(path);
    }
    if (FLogins.contains(path) && !loggedIn) {
        // The length is the body's 21 bytes and has to change with it.
        socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"test\"\r\n"
                      "Content-Type: text/html\r\nContent-Length: 21\r\nConnection: close\r\n\r\n"
                      "<p>log in, please</p>");
        socket->disconnectFromHost();
        return;
    }
    const auto page = FPages.constFind(path);
    const bool found = page != FPages.constEnd();
    QByteArray body = found ? *page : QByteArray("<html><head><title>Not Found</title></head></html>");
    QByteArray headers = FHeaders.value(path);
    QByteArray status = FStatus.value(path, found ? "200 OK" : "404 Not Found");
    // A part of a page, as the archive readers ask for it ("S-E", "S-").
    if (found && !range.isEmpty() && !FStatus.contains(path)) {
        // For 100 bytes, "10-19" gives start 10, end 19 and 10 bytes; "90-" ends at 99, and so
        // does "90-200". The header is built before the cut because it needs the whole size.
        const qsizetype dash = range.indexOf('-');
        const qint64 start = range.left(dash).toLongLong();
        const qint64 end = qMin<qint64>(
            dash + 1 < range.size() ? range.mid(dash + 1).toLongLong() : body.size() - 1, body.size() - 1);
        headers += "Content-Range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/' +
                   QByteArray::number(body.size()) + "\r\n";
        body = body.mid(start, end - start + 1);
        status = "206 Partial Content";
    }
    QByteArray head = "HTTP/1.1 " + status + "\r\n" + headers;
    if (!headers.contains("Content-Type:"))
        head += "Content-Type: text/html; charset=utf-8\r\n";
    head += "Connection: close\r\n";
    // Taken before the body is halved or dropped for HEAD, so the full size is still announced.
    if (!FUnknownLength.value(path))
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    if (FHeldPaths.value(path)) {
        socket->write(head + body.left(body.size() / 2));
        FHeld.append({socket, body.mid(body.size() / 2)});
        return;
    }
    if (method == "HEAD")
        body.clear();
    const QByteArray answer = head + (FCutPaths.value(path) ? body.left(body.size() / 2) : body);
    // The answer is copied because a late one is sent after serve() has returned. The socket is
    // the timer's context, so nothing is sent once it has been deleted.
    const auto send = [socket, answer] {
        socket->write(answer);
        socket->disconnectFromHost();
    };
    if (FLate.contains(path))
        return QTimer::singleShot(FLate.value(path), socket, send);
    send();
}
