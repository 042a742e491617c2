#include "ui/darkmode.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

using namespace Qt::Literals::StringLiterals;

namespace {
// Start-up waits for this answer, so a portal that hangs must not hold it long.
constexpr int kPortalTimeoutMs = 500;
} // namespace

std::optional<bool> PortalPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s,
                                                       u"/org/freedesktop/portal/desktop"_s,
                                                       u"org.freedesktop.portal.Settings"_s, u"Read"_s);
    call << u"org.freedesktop.appearance"_s << u"color-scheme"_s;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The value comes wrapped in one or two variants depending on the portal's version.
    QVariant value = reply.arguments().constFirst();
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}

bool GtkThemeIsDark(const QString &gtkTheme) {
    return gtkTheme.endsWith(u":dark"_s, Qt::CaseInsensitive);
}

bool DarkModeIsActive() {
    if (const auto portal = PortalPrefersDark())
        return *portal;
    return GtkThemeIsDark(qEnvironmentVariable("GTK_THEME"));
}

bool DarkTheme = false;
