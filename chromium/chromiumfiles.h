#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// How the program's own pages and local files reach a Chromium that runs as
// another account, and what of an answer is a page at all.

// Where the program's own pages (qrc) are given to Chromium, which has no
// such scheme: a name that is no one's host (RFC 2606), never looked up, as
// every request to it is answered by the program.
QString OwnPagesOrigin();
// The address Chromium is given for url: the program's own pages under OwnPagesOrigin().
QUrl ChromiumAddressOf(const QUrl &url);
// The page's address as the user named it: the program's own pages by their qrc address.
QString ShownAddress(const QString &address);

// Whether a browser shows an answer of this type rather than saving it; the
// rest of "application/" is a download.
bool ShownAsPage(const QString &mimeType);
// A served file's name: the one its answer gives, else its address's last part.
QString ServedName(const QString &disposition, const QString &url);

// Whether the account may pass through every folder to path and read it (a
// folder: list it), from the permission bits: it is in no group of its own
// but its first.
bool AccountMayRead(const QString &path, uint uid, uint gid);
// The bytes of a local file the program hands over (a regular file of at
// most 256 MiB, opened without blocking), or the network error why not.
QString ReadHandedFile(const QString &path, QByteArray *bytes);
