#include "archive/surt.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString SurtKey(const QString &address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return address.toLower();
    QString host = url.host(QUrl::FullyEncoded).toLower();
    // An IPv4 address is reversed as a name is, as the replay tools look it up; an IPv6 one stands.
    const QHostAddress ip(host);
    if (ip.protocol() != QAbstractSocket::IPv6Protocol) {
        if (ip.isNull() && host.startsWith(u"www."_s))
            host = host.mid(4);
        QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
        std::reverse(labels.begin(), labels.end());
        host = labels.join(u',');
    } else {
        host = u'[' + host + u']';
    }
    const int defaultPort = scheme == u"https"_s ? 443 : 80;
    if (url.port() > 0 && url.port() != defaultPort)
        host += u':' + QString::number(url.port());
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = u"/"_s;
    QString key = host + u')' + path;
    if (url.hasQuery()) {
        QStringList parameters = url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
        std::sort(parameters.begin(), parameters.end());
        key += u'?' + parameters.join(u'&');
    }
    return key.toLower();
}

QString IndexTimestamp(const QDateTime &time) {
    return time.toUTC().toString(u"yyyyMMddHHmmss"_s);
}
