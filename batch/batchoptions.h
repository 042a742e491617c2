#pragma once

#include "capture/captureoptions.h"

#include <QSize>
#include <QString>
#include <QStringList>

// What an unattended batch writes for each entry.
enum class TBatchFormat { Pdf, Jpeg, Png, Tiff, Gif, Bmp, Html, Screenshot, Mhtml };

// The stored settings a batch starts from; every option may override them.
struct TBatchDefaults {
    TBatchFormat format = TBatchFormat::Pdf;
    double delaySeconds = 3;
    bool landscape = false;
    bool printBackground = true;
    QString clickLinkText; // empty: no link is clicked
    bool scrollToEnd = true;
    QString customName; // empty: pages are named after their titles
};

// One batch run as the command line describes it.
struct TBatchOptions {
    QString list; // a list file, or "-" for standard input
    QString outputDir;
    TBatchFormat format = TBatchFormat::Pdf;
    double delaySeconds = 3;
    bool landscape = false;
    bool printBackground = true;
    QString clickLinkText;
    bool scrollToEnd = true;
    QString customName;
    QSize viewport{1280, 800};
    bool fullPage = false; // a screenshot of the whole page, not just the viewport
    int jobs = 1;
    double timeoutSeconds = 60;
    int retries = 1;
    QString report; // empty: no report
    bool jsonLines = false;
    bool resume = false;
    int shard = 1; // K of K/N, from 1
    int shards = 1;
    bool freshProfile = false;
    bool verbose = false;
    // "chromium", "embedded", or empty: the system's Chromium where it is installed.
    QString engine;
    // Chromium without its sandbox, only when asked for.
    bool noSandbox = false;
    // Readiness, page setup, logins, the element pictured, what is done to the page.
    TCaptureOptions capture;
};

// The result of reading a batch command line: options, or a request for help
// or the version, or a one-line error naming the option at fault.
struct TBatchCommandLine {
    TBatchOptions options;
    bool help = false;
    bool version = false;
    QString error;
};

// Whether the arguments (without the program's name) ask for a batch: any of
// them is a GNU-style long option ("--..."). The one-shot "-input"/"-output"
// form never is.
bool IsBatchCommandLine(const QStringList &arguments);

// Reads "--name value" and "--name=value" options over the defaults.
TBatchCommandLine ParseBatchCommandLine(const QStringList &arguments, const TBatchDefaults &defaults);

// The usage text --help prints.
QString BatchUsage();

// The format of a name as --format takes it ("pdf", "screenshot", any case);
// false for none.
bool BatchFormatNamed(const QString &name, TBatchFormat *format);

// The extension of a format's files as they are written ("pdf", "jpg", "tif",
// "html"; a screenshot is a "png").
QString BatchFormatSuffix(TBatchFormat format);

// Whether the format writes one image per printed page ("NAME-000001.png").
bool BatchFormatHasPages(TBatchFormat format);
