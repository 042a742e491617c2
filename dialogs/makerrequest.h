#pragma once

#include <QNetworkRequest>
#include <QString>

// A request to the maker's site, always over https, whatever scheme the site
// is configured with: what the program sends there (feedback text, an
// e-mail address) never travels in the clear. Certificates are checked
// against the system's authorities, plus, for tests only, the authority in
// the file GLINTPAGE_TEST_CA_FILE names.
QNetworkRequest MakerRequest(const QString &path, int transferTimeoutMs);
