/*
 * Decides anew for each intercepted request whether to set the stored headers, comparing its URL
 * with the current entry unless FEverywhere is set.
 */
#include "engine/twebengineheaders.h"

using namespace Qt::Literals::StringLiterals;

TWebEngineHeaders::TWebEngineHeaders(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

// Replaces the earlier list whole; after an empty one interceptRequest adds nothing.
void TWebEngineHeaders::setHeaders(const QList<QPair<QByteArray, QByteArray>> &headers, bool everywhere) {
    FHeaders = headers;
    FEverywhere = everywhere;
}

bool TWebEngineHeaders::entryOrigin(const QUrl &url) const {
    return SameOrigin(url, FEntry);
}

void TWebEngineHeaders::interceptRequest(QWebEngineUrlRequestInfo &info) {
    if (!FEverywhere && !entryOrigin(info.requestUrl()))
        return;
    for (const auto &[name, value] : FHeaders)
        info.setHttpHeader(name, value);
}
