/*
 * Cuts the incoming byte stream into NUL-ended messages and queues outgoing ones, driven by socket
 * notifiers on non-blocking descriptors. send() tries to write at once and leaves the rest to the
 * write notifier; readable() drains the descriptor, then emits the complete messages. Failures
 * meet in fail(), and FRead below zero marks the transport closed.
 */
#include "chromium/devtoolstransport.h"

#include "app/partfile.h"

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void makeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

TDevToolsTransport::TDevToolsTransport(int readFd, int writeFd, QObject *parent)
    : QObject(parent), FRead(readFd), FWrite(writeFd) {
    makeNonBlocking(FRead);
    makeNonBlocking(FWrite);
    FReadNotifier = new QSocketNotifier(FRead, QSocketNotifier::Read, this);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TDevToolsTransport::readable);
    FWriteNotifier = new QSocketNotifier(FWrite, QSocketNotifier::Write, this);
    // Enabled only while bytes are left over: a descriptor with room would otherwise wake the
    // event loop again and again.
    FWriteNotifier->setEnabled(false);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, &TDevToolsTransport::writable);
}

TDevToolsTransport::~TDevToolsTransport() {
    close();
}

void TDevToolsTransport::close() {
    // The notifiers go before the descriptors they watch, whose numbers the system may hand out
    // again.
    delete FReadNotifier;
    delete FWriteNotifier;
    FReadNotifier = nullptr;
    FWriteNotifier = nullptr;
    if (FWrite >= 0 && FWrite != FRead)
        ::close(FWrite);
    if (FRead >= 0)
        ::close(FRead);
    FRead = -1;
    FWrite = -1;
    FReadBuffer.clear();
    FScanned = 0;
    FWriteBuffer.clear();
}

bool TDevToolsTransport::receiving() const {
    return !FReadBuffer.isEmpty() && QDateTime::currentMSecsSinceEpoch() - FLastRead < 1000;
}

void TDevToolsTransport::send(const QByteArray &message) {
    if (!isOpen())
        return;
    FWriteBuffer += message;
    FWriteBuffer += '\0';
    writable();
}

void TDevToolsTransport::writable() {
    while (!FWriteBuffer.isEmpty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error here instead of a SIGPIPE that would
        // end the program. A short send is normal: of 100 bytes with 60 taken, the loop goes on
        // with 40.
        const ssize_t n = ::send(FWrite, FWriteBuffer.constData(), size_t(FWriteBuffer.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            FWriteNotifier->setEnabled(true);
            return;
        }
        if (n <= 0) {
            // Told after the call that wrote, as every answer is.
            const QString why = u"Chromium stopped taking commands: %1"_s.arg(SystemErrorText(errno));
            FWriteBuffer.clear();
            FWriteNotifier->setEnabled(false);
            QMetaObject::invokeMethod(
                this, [this, why] { fail(why); }, Qt::QueuedConnection);
            return;
        }
        FWriteBuffer.remove(0, n);
    }
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(false);
}

void TDevToolsTransport::readable() {
    char chunk[65536];
    // What came before the peer closed is still told.
    QString ended;
    for (;;) {
        const ssize_t n = ::read(FRead, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            ended = u"Chromium ended"_s;
            break;
        }
        FReadBuffer.append(chunk, n);
        FLastRead = QDateTime::currentMSecsSinceEpoch();
        // Only an unfinished message counts against the limit; a larger buffer that holds a NUL in
        // its unscanned part is passed on to be cut up.
        if (FReadBuffer.size() > kMaxMessage && FReadBuffer.indexOf('\0', FScanned) < 0)
            return fail(u"Chromium sent a message of more than %1 MiB"_s.arg(kMaxMessage >> 20));
    }
    // A handler may close the transport, or let it go, while messages remain.
    const QPointer<TDevToolsTransport> self(this);
    qsizetype start = 0;
    qsizetype end = 0;
    // With "ab\0cd" buffered, "ab" is emitted and start becomes 3; "cd" stays with FScanned at 2,
    // so the next search begins at the new bytes.
    while ((end = FReadBuffer.indexOf('\0', qMax(start, FScanned))) >= 0) {
        const QByteArray message = FReadBuffer.mid(start, end - start);
        start = end + 1;
        FScanned = start;
        Q_EMIT this->message(message);
        if (!self || !isOpen())
            return;
    }
    FReadBuffer.remove(0, start);
    FScanned = FReadBuffer.size();
    if (!ended.isEmpty())
        fail(ended);
}

void TDevToolsTransport::fail(const QString &why) {
    if (!isOpen())
        return;
    // Closed before the signal, so handlers see isOpen() false and a second failure returns early.
    close();
    Q_EMIT closed(why);
}
