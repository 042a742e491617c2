#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The protocol's messages over a pair of descriptors, as Chromium speaks it
// on a pipe: each message a JSON text ended by a NUL byte. It knows nothing
// of what a message says.
//
// Each byte read is looked at once, however many reads a long message takes;
// a message beyond any a page makes closes the transport rather than being
// held in memory. Written messages queue while the peer is slow to read.
class TDevToolsTransport : public QObject {
    Q_OBJECT
public:
    // The longest message taken: a picture or an archive of a whole page
    // comes within it.
    static constexpr qsizetype kMaxMessage = qsizetype(128) << 20;

    // Takes both descriptors (they may be one), made non-blocking; they are
    // closed with the transport.
    TDevToolsTransport(int readFd, int writeFd, QObject *parent = nullptr);
    ~TDevToolsTransport() override;

    bool isOpen() const { return FRead >= 0; }
    // Queues a message; a transport that cannot write closes (closed follows, queued).
    void send(const QByteArray &message);
    // Part of a message has come within the last second: a long answer is on its way.
    bool receiving() const;
    // Closes both descriptors; nothing more is told.
    void close();

Q_SIGNALS:
    void message(const QByteArray &message);
    // The peer closed, broke the framing or stopped taking messages; once.
    void closed(const QString &why);

private:
    void readable();
    void writable();
    void fail(const QString &why);

    int FRead = -1;
    int FWrite = -1;
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
    QByteArray FReadBuffer;
    // How much of the read buffer is known to hold no message's end.
    qsizetype FScanned = 0;
    qint64 FLastRead = 0;
    QByteArray FWriteBuffer;
};
