/*
 * Takes a delay lock from logind in the constructor and holds it as an open file descriptor until
 * the object is destroyed. Any failure on the way leaves FFd at -1 and the signal unconnected, so
 * the program simply runs without the lock.
 */
#include "ui/shutdowninhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kLogind = u"org.freedesktop.login1"_s;
const QString kLogindPath = u"/org/freedesktop/login1"_s;
const QString kManager = u"org.freedesktop.login1.Manager"_s;
// Start-up waits for logind's answer; one that does not come must not hold it.
constexpr int kTimeoutMs = 500;
} // namespace

TShutdownInhibitor::TShutdownInhibitor(const QString &who, const QString &reason, QObject *parent)
    : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, u"Inhibit"_s);
    call << u"shutdown"_s << who << reason << u"delay"_s;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid())
        return;
    // The QDBusUnixFileDescriptor closes its own descriptor when it goes out of scope; the
    // duplicate keeps the lock held.
    FFd = ::dup(fd.fileDescriptor());
    bus.connect(kLogind, kLogindPath, kManager, u"PrepareForShutdown"_s, this,
                SLOT(prepareForShutdown(bool)));
}

TShutdownInhibitor::~TShutdownInhibitor() {
    // Closing the last descriptor releases the lock, and logind need not wait for this program any
    // longer.
    if (FFd >= 0)
        ::close(FFd);
}

void TShutdownInhibitor::prepareForShutdown(bool starting) {
    if (starting)
        Q_EMIT shutdownRequested();
}
