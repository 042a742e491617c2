#pragma once

#include <QByteArray>
#include <QString>

// The text an engine's picture leaves for the window: on success the PNG in
// base64, empty when there is none; on failure "DevTools Error (-32000) : "
// (the protocol's code of a failed call) + the error in single quotes (inner
// quotes doubled), or empty when there is no error text.
QString DevToolsMsgValue(bool success, const QByteArray &png, const QString &error);
