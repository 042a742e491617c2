/*
 * Turns a batch command line into one checked set of options, or into the first error as a single
 * line of text. Parsing starts from the caller's defaults and lays each given option over them;
 * rules that join several options are tested last, on the final values. One table of format names
 * serves both the reading of --format and the choice of file extensions. The small readers share
 * one convention: they answer an error text and write their target only when the value is good.
 * Capture options are declared, read and settled through functions of their own, and this code
 * only passes them their values and reports their faults.
 */
#include "batch/batchoptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Searched both ways: by name for --format and the stored setting, by value for a file extension.
// The usage text and the --format error list the same names by hand, so a new format has to be
// added there too.
const std::pair<QString, TBatchFormat> kFormats[] = {
    {u"pdf"_s, TBatchFormat::Pdf},    {u"jpeg"_s, TBatchFormat::Jpeg},
    {u"png"_s, TBatchFormat::Png},    {u"tiff"_s, TBatchFormat::Tiff},
    {u"gif"_s, TBatchFormat::Gif},    {u"bmp"_s, TBatchFormat::Bmp},
    {u"html"_s, TBatchFormat::Html},  {u"screenshot"_s, TBatchFormat::Screenshot},
    {u"mhtml"_s, TBatchFormat::Mhtml}};

// Each reader answers the error text, empty when the value is good.
QString readSeconds(const QString &value, double *seconds, bool zeroAllowed) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || (!zeroAllowed && number == 0) || number > 86400)
        return u"'%1' is not a number of seconds %2"_s.arg(value, zeroAllowed ? u"from 0 to 86400"_s
                                                                              : u"above 0, up to 86400"_s);
    *seconds = number;
    return {};
}

QString readCount(const QString &value, int *count, int lowest, int highest) {
    bool ok = false;
    // Both bounds are inclusive. A fraction such as "1.5", or a number too large for an int,
    // leaves ok false and gets the same message as one out of range.
    const int number = value.toInt(&ok);
    if (!ok || number < lowest || number > highest)
        return u"'%1' is not a whole number from %2 to %3"_s.arg(value).arg(lowest).arg(highest);
    *count = number;
    return {};
}

QString readSwitch(const QString &value, bool *on) {
    // Exact lower case only: "ON" is refused here, although format names are taken in any case.
    if (value != u"on"_s && value != u"off"_s)
        return u"'%1' is neither on nor off"_s.arg(value);
    *on = value == u"on"_s;
    return {};
}

// The first page-setup option given, for its message.
QString pageSetupOption(const TCaptureOptions &o) {
    // An option counts as given when its value differs from the default, so these literals have to
    // match the defaults of TCaptureOptions. The first difference in this order is the one named.
    if (o.paper != QSizeF(8.5, 11))
        return u"paper"_s;
    if (o.margins != QMarginsF(0.4, 0.4, 0.4, 0.4))
        return u"margins"_s;
    if (!o.pageRanges.isEmpty())
        return u"page-ranges"_s;
    if (o.scale != 1)
        return u"scale"_s;
    if (o.cssPageSize)
        return u"css-page-size"_s;
    // Reached by elimination: the caller asks only when the page setup is not the default, so with
    // no header left to blame it is the footer.
    return o.headerHtml.isEmpty() ? u"footer-html"_s : u"header-html"_s;
}

} // namespace

bool IsBatchCommandLine(const QStringList &arguments) {
    // Only the prefix counts, not whether the option is known: a mistyped "--fromat" still goes to
    // the batch parser, which reports it, while "-input" does not match.
    for (const QString &argument : arguments) {
        if (argument.startsWith(u"--"_s))
            return true;
    }
    return false;
}

// On an unknown name *format is left as it was. The reading of the stored settings relies on this
// to keep PDF, and --format to keep the default.
bool BatchFormatNamed(const QString &name, TBatchFormat *format) {
    for (const auto &[each, value] : kFormats) {
        if (name.compare(each, Qt::CaseInsensitive) == 0) {
            *format = value;
            return true;
        }
    }
    return false;
}

QString BatchFormatSuffix(TBatchFormat format) {
    // Only formats whose extension differs from their --format name are cased here: Screenshot
    // gives "png", Jpeg "jpg" and Tiff "tif". The others fall through to the table, where Mhtml
    // gives "mhtml".
    switch (format) {
    case TBatchFormat::Screenshot:
        return u"png"_s;
    // The page images' extensions, as the writers name the files.
    case TBatchFormat::Jpeg:
        return u"jpg"_s;
    case TBatchFormat::Tiff:
        return u"tif"_s;
    default:
        break;
    }
    for (const auto &[name, each] : kFormats) {
        if (each == format)
            return name;
    }
    return {};
}

bool BatchFormatHasPages(TBatchFormat format) {
    // Screenshot is left out although its files are PNGs, because it is not split into printed
    // pages. The parser uses this answer to decide whether page-setup options make sense for a
    // format.
    switch (format) {
    case TBatchFormat::Jpeg:
    case TBatchFormat::Png:
    case TBatchFormat::Tiff:
    case TBatchFormat::Gif:
    case TBatchFormat::Bmp:
        return true;
    default:
        return false;
    }
}

QString BatchUsage() {
    // The defaults and limits quoted here are plain text, repeated from the initial values in
    // TBatchOptions and from the parser's checks; a change to either has to be made here as well.
    return u"Usage: glintpage --batch LIST --output-dir DIR [options]\n"
           "Captures every address of LIST (a list file, or - for standard input) into DIR.\n"
           "\n"
           "  --format FORMAT        pdf, jpeg, png, tiff, gif, bmp, html, screenshot or mhtml\n"
           "  --delay SECONDS        wait after a page has loaded (fractions and 0 allowed)\n"
           "  --orientation O        portrait or landscape (PDF and page images)\n"
           "  --background on|off    print backgrounds\n"
           "  --click-link TEXT      click the link with this text first\n"
           "  --scroll-to-end on|off scroll to the end for lazily loaded content\n"
           "  --naming title|custom:NAME\n"
           "  --viewport WxH         screenshot size, 1280x800 by default\n"
           "  --full-page            screenshot the whole page, up to 16384 pixels tall\n"
           "  --jobs N               pages loading at once (1 by default)\n"
           "  --timeout SECONDS      per page (60 by default)\n"
           "  --retries N            attempts after a failed one (1 by default)\n"
           "  --report FILE          CSV, or JSON Lines when FILE ends in .jsonl\n"
           "  --resume               skip the entries FILE records as ok (FILE must be this\n"
           "                         list's report about this DIR)\n"
           "  --shard K/N            take every N-th entry, starting with the K-th\n"
           "  --fresh-profile        a temporary browser profile instead of the window's\n"
           "  --verbose              say where the browser engine's own messages go\n"
           "  --engine E             chromium (the system's Chromium, driven over the DevTools\n"
           "                         protocol; the default where it is installed) or embedded\n"
           "                         (Qt WebEngine: Chromium 102, faster, no security fixes)\n"
           "  --no-sandbox           run Chromium without its sandbox (where the system has none)\n"
           "  --help, --version\n"
           "\n"_s +
           CaptureOptionsUsage() +
           u"\n"
           "Files are named by the entry's position: 000042 Title.pdf. A run into a folder that\n"
           "holds an earlier run's files replaces each entry's files, whole, with the new ones.\n"
           "One copy writes into a folder at a time; shards of one list may share it.\n"
           "\n"
           "Exit codes: 0 all ok, 1 some failed, 2 usage error (also an option the engine cannot\n"
           "follow), 3 engine or profile unusable, 130 interrupted, 143 terminated, 129 hung up.\n"_s;
}

// On an error, or on a request for help or the version, the options may be only partly filled, so
// a caller has to look at those three fields before using them.
TBatchCommandLine ParseBatchCommandLine(const QStringList &arguments, const TBatchDefaults &defaults) {
    TBatchCommandLine result;
    TBatchOptions &o = result.options;
    // Copied before anything is parsed, so an option that is not given keeps its stored value.
    // Fields without a stored setting, such as jobs and viewport, keep their initial values from
    // TBatchOptions.
    o.format = defaults.format;
    o.delaySeconds = defaults.delaySeconds;
    o.landscape = defaults.landscape;
    o.printBackground = defaults.printBackground;
    o.clickLinkText = defaults.clickLinkText;
    o.scrollToEnd = defaults.scrollToEnd;
    o.customName = defaults.customName;

    QCommandLineParser parser;
    // Makes "-jobs 4" mean the same as "--jobs 4"; by default Qt would read it as the separate
    // short options j, o, b and s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto valued = [&](const QString &name) {
        // A non-empty value name is what makes Qt expect a value after the option; the "v" itself
        // is not shown in the usage text.
        parser.addOption(QCommandLineOption(name, QString(), u"v"_s));
    };
    for (const QString &name :
         {u"batch"_s, u"output-dir"_s, u"format"_s, u"delay"_s, u"orientation"_s, u"background"_s,
          u"click-link"_s, u"scroll-to-end"_s, u"naming"_s, u"viewport"_s, u"jobs"_s, u"timeout"_s,
          u"retries"_s, u"report"_s, u"shard"_s, u"engine"_s})
        valued(name);
    for (const QString &name : CaptureOptionsWithValue())
        valued(name);
    for (const QString &name : {u"full-page"_s, u"resume"_s, u"fresh-profile"_s, u"verbose"_s, u"help"_s,
                                u"version"_s, u"no-sandbox"_s})
        parser.addOption(QCommandLineOption(name));
    for (const QString &name : CaptureSwitches())
        parser.addOption(QCommandLineOption(name));
    // The parser's first argument is the program's name.
    if (!parser.parse(QStringList{u"glintpage"_s} + arguments)) {
        // parse() reports an unknown option or a missing value by returning false, where process()
        // would end the program, so the exit code stays the caller's choice.
        result.error = parser.errorText();
        return result;
    }
    // Everything is given through options, so a leftover word is mostly a missing quote:
    // --click-link Read more takes "Read" and leaves "more" here.
    if (!parser.positionalArguments().isEmpty()) {
        result.error = u"unexpected argument '%1'"_s.arg(parser.positionalArguments().first());
        return result;
    }
    // Answered before any value is checked, so --help --jobs 0 still prints the usage. Given
    // together with --version, help wins.
    if (parser.isSet(u"help"_s)) {
        result.help = true;
        return result;
    }
    if (parser.isSet(u"version"_s)) {
        result.version = true;
        return result;
    }
    // parser.value() answers only the last value, so without this a second --jobs would silently
    // replace the first. Switches carry no values, so repeating one is not an error.
    for (const QString &name : parser.optionNames()) {
        // Headers are one each.
        if (parser.values(name).size() > 1 && name != u"header"_s) {
            result.error = u"--%1: given more than once"_s.arg(name);
            return result;
        }
    }

    // Every value is checked; the first fault names its option.
    const auto check = [&](const QString &name, const std::function<QString(const QString &)> &read) {
        // Once a fault is found the later checks do nothing, so the fault reported follows the
        // order of the calls below, not that of the command line: --retries x --jobs 0 names
        // --jobs. An option not given never reaches its reader.
        if (!result.error.isEmpty() || !parser.isSet(name))
            return;
        const QString fault = read(parser.value(name));
        if (!fault.isEmpty())
            result.error = u"--%1: %2"_s.arg(name, fault);
    };
    // Catches an empty value, as in --batch=; a missing --batch is found by the checks at the end.
    check(u"batch"_s, [&](const QString &v) {
        o.list = v;
        return v.isEmpty() ? u"a list file, or - for standard input, is needed"_s : QString();
    });
    check(u"output-dir"_s, [&](const QString &v) {
        o.outputDir = v;
        return v.isEmpty() ? u"a folder is needed"_s : QString();
    });
    check(u"format"_s, [&](const QString &v) {
        return BatchFormatNamed(v, &o.format)
                   ? QString()
                   : u"'%1' is not one of pdf, jpeg, png, tiff, gif, bmp, html, screenshot, mhtml"_s.arg(v);
    });
    check(u"delay"_s, [&](const QString &v) { return readSeconds(v, &o.delaySeconds, true); });
    check(u"orientation"_s, [&](const QString &v) {
        if (v != u"portrait"_s && v != u"landscape"_s)
            return u"'%1' is neither portrait nor landscape"_s.arg(v);
        o.landscape = v == u"landscape"_s;
        return QString();
    });
    check(u"background"_s, [&](const QString &v) { return readSwitch(v, &o.printBackground); });
    // An empty text is accepted on purpose of meaning: it clears a stored link text, so that no
    // link is clicked.
    check(u"click-link"_s, [&](const QString &v) {
        o.clickLinkText = v;
        return QString();
    });
    check(u"scroll-to-end"_s, [&](const QString &v) { return readSwitch(v, &o.scrollToEnd); });
    check(u"naming"_s, [&](const QString &v) {
        if (v == u"title"_s) {
            // Clearing the name overrides a stored custom one, since an empty name stands for
            // titles.
            o.customName.clear();
            return QString();
        }
        // "custom:" is 7 characters long, so "custom:Shot" gives "Shot". A bare "custom:" is
        // refused, because its empty name would mean titles.
        if (v.startsWith(u"custom:"_s) && v.size() > 7) {
            o.customName = v.mid(7);
            return QString();
        }
        return u"'%1' is neither title nor custom:NAME"_s.arg(v);
    });
    check(u"viewport"_s, [&](const QString &v) {
        static const QRegularExpression size(u"^([0-9]{1,5})x([0-9]{1,5})$"_s);
        const QRegularExpressionMatch match = size.match(v);
        // A failed match captures empty strings, which toInt() turns into 0, so both numbers can
        // be read before hasMatch() is tested. At most five digits always fit an int.
        const int width = match.captured(1).toInt();
        const int height = match.captured(2).toInt();
        if (!match.hasMatch() || width < 1 || height < 1 || width > 16384 || height > 16384)
            return u"'%1' is not WIDTHxHEIGHT in pixels, each from 1 to 16384"_s.arg(v);
        o.viewport = QSize(width, height);
        return QString();
    });
    check(u"jobs"_s, [&](const QString &v) { return readCount(v, &o.jobs, 1, 64); });
    check(u"timeout"_s, [&](const QString &v) { return readSeconds(v, &o.timeoutSeconds, false); });
    check(u"retries"_s, [&](const QString &v) { return readCount(v, &o.retries, 0, 100); });
    check(u"report"_s, [&](const QString &v) {
        o.report = v;
        // The ending is compared in lower case only, so "run.JSONL" is written as CSV. With
        // --resume the same flag decides how the earlier report is read.
        o.jsonLines = v.endsWith(u".jsonl"_s);
        return v.isEmpty() ? u"a file name is needed"_s : QString();
    });
    check(u"shard"_s, [&](const QString &v) {
        static const QRegularExpression shard(u"^([0-9]{1,6})/([0-9]{1,6})$"_s);
        const QRegularExpressionMatch match = shard.match(v);
        // K counts from 1: 1/4 and 4/4 pass, 0/4 and 5/4 are refused. Six digits at most keep both
        // numbers within an int.
        const int k = match.captured(1).toInt();
        const int n = match.captured(2).toInt();
        if (!match.hasMatch() || n < 1 || k < 1 || k > n)
            return u"'%1' is not K/N with K from 1 to N"_s.arg(v);
        o.shard = k;
        o.shards = n;
        return QString();
    });
    check(u"engine"_s, [&](const QString &v) {
        // An empty value is refused too, so an empty engine in the options can only mean that
        // --engine was not given.
        if (v != u"chromium"_s && v != u"embedded"_s)
            return u"'%1' is neither chromium nor embedded"_s.arg(v);
        o.engine = v;
        return QString();
    });
    const QStringList captureOptions = CaptureOptionsWithValue() + CaptureSwitches();
    for (const QString &name : parser.optionNames()) {
        // Unlike the checks above, this loop follows the order of the command line. It skips
        // everything once an error is set.
        if (!result.error.isEmpty() || !captureOptions.contains(name))
            continue;
        // A switch has no values, so its list would be empty and the inner loop would pass it by;
        // one empty string makes sure it is taken once.
        const QStringList values =
            CaptureSwitches().contains(name) ? QStringList{QString()} : parser.values(name);
        for (const QString &value : values) {
            if (const QString fault = TakeCaptureOption(name, value, &o.capture); !fault.isEmpty()) {
                result.error = u"--%1: %2"_s.arg(name, fault);
                break;
            }
        }
    }
    // Runs after all capture options are in, and before the checks below that read o.capture.
    if (result.error.isEmpty())
        result.error = SettleCaptureOptions(&o.capture);
    if (!result.error.isEmpty())
        return result;
    o.noSandbox = parser.isSet(u"no-sandbox"_s);
    o.resume = parser.isSet(u"resume"_s);
    o.freshProfile = parser.isSet(u"fresh-profile"_s);
    o.fullPage = parser.isSet(u"full-page"_s);
    o.verbose = parser.isSet(u"verbose"_s);
    // These rules need the final values, stored defaults included: --full-page alone is refused
    // when the stored format is PDF. The first rule that applies gives the only message, so
    // --selector with --full-page and --format pdf is told about --full-page first. The last rule
    // accepts --paper for pdf or png and refuses it for html.
    if (o.list.isEmpty())
        result.error = u"--batch: a list file, or - for standard input, is needed"_s;
    else if (o.outputDir.isEmpty())
        result.error = u"--output-dir: a folder is needed"_s;
    else if (o.resume && o.report.isEmpty())
        result.error = u"--resume: needs --report, the report of the run to resume"_s;
    else if (o.fullPage && o.format != TBatchFormat::Screenshot)
        result.error = u"--full-page: only screenshots are cut to a viewport (add --format screenshot)"_s;
    else if ((!o.capture.selector.isEmpty() || o.capture.omitBackground) &&
             o.format != TBatchFormat::Screenshot)
        result.error =
            u"--%1: only a screenshot pictures an element or leaves out the background (add --format "
            u"screenshot)"_s.arg(o.capture.selector.isEmpty() ? u"omit-background"_s : u"selector"_s);
    else if (!o.capture.selector.isEmpty() && o.fullPage)
        result.error = u"--selector: it pictures one element, --full-page the whole page; give one of them"_s;
    else if (!o.capture.hasDefaultPageSetup() && o.format != TBatchFormat::Pdf &&
             !BatchFormatHasPages(o.format))
        result.error =
            u"--%1: only PDFs and page images have pages to set up"_s.arg(pageSetupOption(o.capture));
    return result;
}
