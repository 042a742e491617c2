/*
 * Serves HTTPS on the loopback interface. The constructor loads the certificate chain and key, and
 * serve() gathers a request from a connected socket, records it in requests, sends the answer and
 * closes the connection. A test can wait for requestServed and then read what was recorded.
 * askClientCertificate() replaces the server's TLS configuration, so it counts for connections
 * accepted after the call.
 */
#include "ttlsserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

using namespace Qt::Literals::StringLiterals;

QString TTlsServer::fixture(const QString &name) {
    return QStringLiteral(GLINTPAGE_TEST_DATA) + u"/tls/"_s + name;
}

TTlsServer::TTlsServer(const QString &certificate, QObject *parent) : QObject(parent) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // One name selects both files: "server" loads tls/server.pem here and tls/server.key below.
    tls.setLocalCertificateChain(QSslCertificate::fromPath(fixture(certificate + u".pem"_s)));
    QFile key(fixture(certificate + u".key"_s));
    key.open(QIODevice::ReadOnly);
    tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    FServer.setSslConfiguration(tls);
    connect(&FServer, &QSslServer::errorOccurred, this,
            [this](QSslSocket *, QAbstractSocket::SocketError) { ++failedHandshakes; });
    // QSslServer queues a socket here once its handshake has completed, so serve() reads decrypted
    // bytes and the client's certificate is already known.
    connect(&FServer, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (auto *socket = static_cast<QSslSocket *>(FServer.nextPendingConnection())) {
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TTlsServer::listen() {
    return FServer.listen(QHostAddress::LocalHost);
}

QString TTlsServer::site() const {
    return u"https://127.0.0.1:%1"_s.arg(FServer.serverPort());
}

void TTlsServer::askClientCertificate() {
    QSslConfiguration tls = FServer.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::QueryPeer);
    tls.setCaCertificates(QSslCertificate::fromPath(caFile()));
    FServer.setSslConfiguration(tls);
}

QString TTlsServer::caFile() {
    return fixture(u"ca.pem"_s);
}

void TTlsServer::serve(QSslSocket *socket) {
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : request.left(end).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a length of 20,
    // nothing is answered before 124 bytes are in.
    if (request.size() < end + 4 + length)
        return;
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    requests.append({first.value(0), first.value(1), request.mid(end + 4, length),
                     socket->peerCertificate().subjectInfo(QSslCertificate::CommonName).join(u',')});
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
    socket->disconnectFromHost();
    // Emitted after the request is recorded, so a slot finds it last in requests.
    Q_EMIT requestServed();
}
