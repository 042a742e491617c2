#pragma once

#include <QDateTime>
#include <QString>

// The sort key an archive's index files an address under: the host's labels
// reversed and joined by commas (an IPv4 address too; "www." left out),
// the port unless it is the scheme's own, ")" and the path with its query's
// parameters in order, all in lower case; an address that is no web address
// (urn:...) is its own key, lowered.
QString SurtKey(const QString &url);

// The time as an archive's index writes it: 14 digits, UTC.
QString IndexTimestamp(const QDateTime &time);
