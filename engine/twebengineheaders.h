#pragma once

#include "capture/captureoptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// The login headers of a run: added to the requests of a page that go to the
// origin of the address its load asked for, or to every request when asked.
class TWebEngineHeaders : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit TWebEngineHeaders(QObject *parent = nullptr);

    void setHeaders(const QList<QPair<QByteArray, QByteArray>> &headers, bool everywhere);
    // The address the page's load asked for, whose origin gets the headers.
    void setEntry(const QUrl &entry) { FEntry = entry; }
    bool hasHeaders() const { return !FHeaders.isEmpty(); }
    // Whether url is of the entry's origin.
    bool entryOrigin(const QUrl &url) const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QList<QPair<QByteArray, QByteArray>> FHeaders;
    bool FEverywhere = false;
    QUrl FEntry;
};
