#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One header of an HTTP message, as it went over the wire.
struct THttpHeader {
    QByteArray name;
    QByteArray value;
};

// A request a page made and the answer it got, without the answer's body.
struct TExchange {
    QString url;
    QByteArray method = "GET";
    QList<THttpHeader> requestHeaders;
    QByteArray requestBody;
    int status = 0;
    QByteArray statusText;
    QList<THttpHeader> responseHeaders;
    // When the answer came.
    QDateTime time;
};

// How a recorded body ended short: cut at the recorder's limit, or broken off
// by the network.
enum class TBodyEnd { Whole, CutAtLimit, BrokenOff };

// Where the engines put what a page sent and received, and the run what it
// made of each entry, while a run is archived. Every call is made on the
// thread of the event loop; a body may come in pieces, interleaved with other
// exchanges' bodies. A failure to write is kept by the recorder and told when
// the archive is finished; the calls never fail.
class TExchangeRecorder {
public:
    virtual ~TExchangeRecorder() = default;

    // The longest body kept whole; what comes beyond it is not kept.
    virtual qint64 bodyLimit() const = 0;
    // Opens an exchange whose body follows; returns its handle.
    virtual int open(const TExchange &exchange) = 0;
    // A piece of the body of an open exchange; what goes past the limit is dropped.
    virtual void append(int handle, const QByteArray &bytes) = 0;
    // The exchange is written, marked as cut when its body ended short.
    virtual void close(int handle, TBodyEnd end = TBodyEnd::Whole) = 0;

    // A file the run wrote for an entry, kept as a resource under uri.
    virtual void keepFile(const QString &uri, const QString &mimeType, const QString &path) = 0;
    // An entry whose page was captured, for the archive's list of pages.
    virtual void keepPage(const QString &url, const QString &title, const QDateTime &time) = 0;
};
