/*
 * Starts the loopback servers and fills a list of addresses that each fail in a different way,
 * with the reason expected. setUp must return true before sites is used. The servers are members,
 * so the served addresses last only as long as this object.
 */
#include "tfailingsites.h"

#include <QTcpServer>

using namespace Qt::Literals::StringLiterals;

bool TFailingSites::setUp(const QString &missingFolder) {
    // Both servers listen first, as the addresses below are taken from them. On failure the list
    // is left untouched.
    if (!FServer.listen() || !FTls.listen())
        return false;
    const QByteArray page =
        "<html><head><title>Not this</title></head><body>" + QByteArray(4000, 'x') + "</body></html>";
    FServer.setPage("/gone", page);
    FServer.setStatus("/gone", "404 Not Found");
    FServer.setPage("/login", page, "WWW-Authenticate: Basic realm=\"members\"\r\n");
    FServer.setStatus("/login", "401 Unauthorized");
    FServer.setPage("/cut", page);
    FServer.cutShort("/cut");
    // A port nothing listens on: the connection is refused.
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return false;
    // Listening made the system choose a free port. Its number is read before close(), after which
    // serverPort() would give 0, and closing is what makes connections to it fail.
    const QString refused = u"http://127.0.0.1:%1/"_s.arg(closed.serverPort());
    closed.close();
    sites = {
        {"refused port", refused, u"net::ERR_CONNECTION_REFUSED"_s},
        // Without a network, as in the tests' own namespace, the engine says the machine is offline.
        {"unknown host", u"http://no-such-host.invalid/"_s,
         u"net::ERR_(NAME_NOT_RESOLVED|INTERNET_DISCONNECTED)"_s},
        {"missing file", missingFolder + u"/missing.html"_s, u"net::ERR_FILE_NOT_FOUND"_s},
        {"HTTP error", FServer.url(u"/gone"_s), u"HTTP 404 net::ERR_HTTP_RESPONSE_CODE_FAILURE"_s},
        {"Basic auth", FServer.url(u"/login"_s), u"HTTP 401: the page asks for a login"_s},
        {"body cut short", FServer.url(u"/cut"_s), u"net::ERR_CONTENT_LENGTH_MISMATCH"_s},
        {"self-signed certificate", FTls.site() + u"/"_s, u"net::ERR_CERT_AUTHORITY_INVALID"_s},
    };
    return true;
}
