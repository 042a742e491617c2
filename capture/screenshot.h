#pragma once

#include <QString>
#include <QVariantMap>

// The text a DevTools answer leaves for the window: on success the "data"
// string (base64 PNG) when the answer holds one, else empty; on failure
// "DevTools Error (" + code + ") : " + the message in single quotes (inner
// quotes doubled), or empty when there is no message.
QString DevToolsMsgValue(bool success, const QVariantMap &result);

// Decodes the base64 screenshot and writes it to a unique ".png" in the
// folder. Returns the "Failed: " text of what went wrong, or empty.
QString SaveScreenshot(const QString &base64, const QString &folder, const QString &baseName);
