#include "tloopbackserver.h"

#include <QTcpSocket>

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

void TLoopbackServer::serve(QTcpSocket *socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    ++FRequests;
    const QByteArray path = request.split(' ').value(1);
    for (const QByteArray &line : request.split('\n')) {
        if (line.toLower().startsWith("cookie:"))
            FCookies.insert(path, line.mid(7).trimmed());
    }
    const auto page = FPages.constFind(path);
    const bool found = page != FPages.constEnd();
    const QByteArray body = found ? *page : QByteArray("<html><head><title>Not Found</title></head></html>");
    socket->write(
        (found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + FHeaders.value(path) +
        QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ") +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}
