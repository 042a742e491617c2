/*
 * Turns a path on the maker's site into a network request with a transfer timeout and no
 * connection reuse, adding a test certificate authority when the environment names one.
 */
#include "dialogs/makerrequest.h"

#include "app/makersite.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

QNetworkRequest MakerRequest(const QString &path, int transferTimeoutMs) {
    QUrl url(MakerUrl(path));
    url.setScheme(u"https"_s);
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Connection", "close");
    const QString caFile = qEnvironmentVariable("GLINTPAGE_TEST_CA_FILE");
    if (!caFile.isEmpty()) {
        // Starting from the default configuration makes the test authority an addition to the
        // usual ones, not a replacement.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(caFile));
        request.setSslConfiguration(tls);
    }
    return request;
}
