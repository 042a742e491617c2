#pragma once

#include "capture/captureoptions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

class TDevToolsSession;

// What the capture options make of a page of the system's Chromium and of
// its requests, in the protocol's terms.

// Gives a page the options' look: user agent, media and colour scheme, no
// background, headers sent everywhere.
void ApplyPageLook(const TCaptureOptions &options, TDevToolsSession *page);
// Whether pages made under one set of options look as those made under the other.
bool PagesAlike(const TCaptureOptions &a, const TCaptureOptions &b);
// Whether every request of a page is paused, to give the entry's origin its headers.
bool PausesForHeaders(const TCaptureOptions &options);
// The answer to a login the server of challenge asks for: the options' user
// for the entry's own server, nothing for another site or a proxy.
QJsonObject LoginAnswer(const TCaptureOptions &options, const QJsonObject &challenge, const QUrl &entry);
// A paused request's headers with the options' added where it goes to the
// entry's origin; empty when nothing is added.
QJsonArray HeadersFor(const TCaptureOptions &options, const QJsonObject &request, const QUrl &entry);
