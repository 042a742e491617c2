#pragma once

#include <QByteArray>
#include <QList>
#include <QSslServer>

// A tiny HTTPS server on 127.0.0.1 for tests, with a certificate from
// tests/data/tls: it records every request (method, path, body) and answers
// each with the same body. Requests are read up to their Content-Length.
class TTlsServer : public QObject {
    Q_OBJECT
public:
    struct TRequest {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        // The common name of the client's certificate, empty without one.
        QString clientName;
    };

    // certificate: "server" (signed by the test authority ca.pem) or "stranger" (self-signed).
    explicit TTlsServer(const QString &certificate = QStringLiteral("server"), QObject *parent = nullptr);
    bool listen();
    // https://127.0.0.1:port, for GLINTPAGE_MAKER_SITE.
    QString site() const;
    // The authority file for GLINTPAGE_TEST_CA_FILE.
    static QString caFile();
    // A fixture of tests/data/tls.
    static QString fixture(const QString &name);
    // Asks every client for a certificate the test authority signed, and
    // takes a connection without one too.
    void askClientCertificate();

    QByteArray answer = "OK";
    QList<TRequest> requests;
    // Connections whose TLS handshake did not complete.
    int failedHandshakes = 0;

Q_SIGNALS:
    void requestServed();

private:
    void serve(QSslSocket *socket);

    QSslServer FServer;
};
