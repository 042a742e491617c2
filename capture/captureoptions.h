#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMarginsF>
#include <QNetworkCookie>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

// What a capture may be asked beyond its format, the same for the batch, the
// one-shot and the window's runs: when the page counts as ready, how a PDF
// is set up, the logins a page needs, which part of it is pictured, and what
// is done to the page first.
struct TCaptureOptions {
    // Readiness, after the load and before the delay, within the time-out.
    QString waitForSelector;
    QString waitForExpression;
    bool waitNetworkIdle = false;

    // Page setup of PDFs and page images, in inches.
    QSizeF paper{8.5, 11};
    QMarginsF margins{0.4, 0.4, 0.4, 0.4};
    QString pageRanges;
    double scale = 1;
    bool cssPageSize = false;
    QString headerHtml;
    QString footerHtml;

    // Logins: headers sent to each entry's own origin (everywhere when asked),
    // the answer to its HTTP authentication, and cookies handed to the engine.
    QList<QPair<QByteArray, QByteArray>> headers;
    bool headersEverywhere = false;
    QString user;
    QString password;
    QList<QNetworkCookie> cookies;

    // A picture of one element (the first that matches), with room around it.
    QString selector;
    int padding = 0;

    // What is done to the page before the capture, and how it is shown.
    QString script;
    QString style;
    bool omitBackground = false;
    QString colorScheme; // "light", "dark", or empty: the page's own
    QString media;       // "screen", "print", or empty
    QString userAgent;
    double deviceScaleFactor = 1;
    // A WACZ archive of every page's requests and answers and of the files
    // made of them; bodies longer than the limit are kept cut.
    QString archive;
    qint64 archiveMaxBody = 100LL * 1000 * 1000;

    bool hasReadiness() const {
        return !waitForSelector.isEmpty() || !waitForExpression.isEmpty() || waitNetworkIdle;
    }
    bool hasDefaultPageSetup() const;
    // What was asked, without a secret (header values, the password, cookie
    // values): the report's record of it; empty when nothing was.
    QJsonObject record() const;
};

// The capture options' names as the command lines take them: those with a
// value, and the switches.
QStringList CaptureOptionsWithValue();
QStringList CaptureSwitches();
// Takes one option; the fault, naming what is wrong with the value, or empty.
// A file an option names (a script, a template, cookies) is read here.
QString TakeCaptureOption(const QString &name, const QString &value, TCaptureOptions *options);
// What is wrong with the options taken together, or empty; password comes
// from GLINTPAGE_PASSWORD where --user gives none.
QString SettleCaptureOptions(TCaptureOptions *options);
// The options' lines of --help.
QString CaptureOptionsUsage();

// A length with its unit ("20mm", "1.5cm", "0.5in", "96px"; a bare number
// is in inches), in inches; false when it is none.
bool ReadLength(const QString &text, double *inches);
// The cookies of a Netscape cookies.txt (as curl and wget write it, and the
// browsers' export add-ons) or of a JSON array of cookies; the fault names
// the line.
QString ReadCookiesFile(const QByteArray &bytes, QList<QNetworkCookie> *cookies);
// Whether url is of origin's origin: the same scheme, host and port.
bool SameOrigin(const QUrl &url, const QUrl &origin);
// A number of bytes, bare or with a unit (kB, MB, GB in thousands; KiB, MiB,
// GiB in 1024s); false when it is none.
bool ReadByteCount(const QString &text, qint64 *bytes);

// Whether ranges ("1-3,7") names pages, each range from low to high.
bool ValidPageRanges(const QString &ranges);
