#pragma once

#include <QString>
#include <QUrl>

// What a capture loads for a list entry: a web address (http, https), a
// local file (a file URL, or a path), a host name taken as a web address, or
// one of the program's own pages (qrc). Anything else, another scheme
// (ftp:, mailto:, javascript:) or a line holding control characters, gives
// an empty URL: the engine cannot show it, and whatever the browser showed
// before would be saved in its place.
QUrl CaptureUrl(const QString &entry);

// An entry as a one-line message shows it: control characters as U+FFFD,
// and one longer than 200 characters cut there, with an ellipsis.
QString ShownEntry(const QString &entry);

// Why an entry is refused: "'<entry>' is not a web address", the entry as
// ShownEntry shows it.
QString NotAWebAddress(const QString &entry);

// Why a load failed, in one line: the engine's error name, and for an HTTP
// error status "HTTP <status>" before it (the engine's text for those is its
// error page's template, not a message); a page that asks for a login, HTTP
// 401, says so.
QString LoadFailureReason(const QString &error, int httpStatus);

// Why an address cannot be captured though the browser could be asked for
// it: one longer than the 2 MiB a browser takes, or a local file that is no
// page (a device, a pipe, a file of the system's own such as those of /proc,
// one the user may not read, a folder that cannot be listed). Empty when
// nothing stands in the way; a missing file is the browser's to report.
QString AddressRefusal(const QUrl &url);
