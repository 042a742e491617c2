#include "engine/twebengineheaders.h"

using namespace Qt::Literals::StringLiterals;

TWebEngineHeaders::TWebEngineHeaders(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

void TWebEngineHeaders::setHeaders(const QList<QPair<QByteArray, QByteArray>> &headers, bool everywhere) {
    FHeaders = headers;
    FEverywhere = everywhere;
}

bool TWebEngineHeaders::entryOrigin(const QUrl &url) const {
    const auto port = [](const QUrl &address) {
        return address.port(address.scheme() == u"https"_s ? 443 : 80);
    };
    return !FEntry.isEmpty() && url.scheme() == FEntry.scheme() && url.host() == FEntry.host() &&
           port(url) == port(FEntry);
}

void TWebEngineHeaders::interceptRequest(QWebEngineUrlRequestInfo &info) {
    if (!FEverywhere && !entryOrigin(info.requestUrl()))
        return;
    for (const auto &[name, value] : FHeaders)
        info.setHttpHeader(name, value);
}
