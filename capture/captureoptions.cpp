/*
 * Turns capture options, given as name and value pairs, into a TCaptureOptions. TakeCaptureOption
 * takes one option at a time and checks what can be judged alone; SettleCaptureOptions has to
 * follow once the last one is taken, since it fills in the password and checks options that depend
 * on each other. Both answer with a message, empty when nothing is wrong, while the readers that
 * return bool answer true on success. The name lists and the usage text have to keep step with
 * TakeCaptureOption.
 */
#include "capture/captureoptions.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Paper by name, in inches.
const std::pair<QString, QSizeF> kPapers[] = {{u"letter"_s, {8.5, 11}},
                                              {u"legal"_s, {8.5, 14}},
                                              {u"a3"_s, {297 / 25.4, 420 / 25.4}},
                                              {u"a4"_s, {210 / 25.4, 297 / 25.4}},
                                              {u"a5"_s, {148 / 25.4, 210 / 25.4}}};

// Leaves text untouched on failure, so the field keeps its earlier value. Bytes that are not valid
// UTF-8 become replacement characters rather than an error. The path and the reason go into one
// arg call, so a percent marker in the path is not filled with the reason.
QString readFile(const QString &path, QString *text) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return u"the file '%1' cannot be read%2"_s.arg(
            path, file.errorString().isEmpty() ? QString() : u": "_s + file.errorString());
    *text = QString::fromUtf8(file.readAll());
    return {};
}

// The comparison is case-sensitive, unlike that of the paper names: dark is taken, Dark is
// refused. The target is written only when the value is allowed.
QString oneOf(const QString &value, const QStringList &allowed, QString *into) {
    if (!allowed.contains(value))
        return u"'%1' is not one of %2"_s.arg(value, allowed.join(u", "_s));
    *into = value;
    return {};
}

QString readNumber(const QString &value, double lowest, double highest, double *into) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < lowest || number > highest)
        return u"'%1' is not a number from %2 to %3"_s.arg(value).arg(lowest).arg(highest);
    *into = number;
    return {};
}

// The name may hold only the characters HTTP allows in a header name, with no space before the
// colon, and the captured value cannot hold a line break, which would start another header. An
// empty value is accepted. Headers are appended, so a repeated name gives two entries. The refusal
// quotes only the text before the first colon, which keeps a token in the value out of the
// message.
QString readHeader(const QString &value, QList<QPair<QByteArray, QByteArray>> *headers) {
    static const QRegularExpression header(u"^([!#$%&'*+.^_`|~0-9A-Za-z-]+):\\s*([^\\r\\n]*)$"_s);
    const QRegularExpressionMatch match = header.match(value);
    if (!match.hasMatch())
        return u"'%1' is not \"Name: value\" on one line"_s.arg(value.section(u':', 0, 0));
    headers->append({match.captured(1).toLatin1(), match.captured(2).trimmed().toUtf8()});
    return {};
}

// Accepts none and also no_restriction, the name browser extensions use for the same policy. A
// missing or unknown name gives Default instead of an error, so one odd attribute does not refuse
// the whole file.
QNetworkCookie::SameSite sameSiteNamed(const QString &name) {
    if (name.compare(u"strict"_s, Qt::CaseInsensitive) == 0)
        return QNetworkCookie::SameSite::Strict;
    if (name.compare(u"lax"_s, Qt::CaseInsensitive) == 0)
        return QNetworkCookie::SameSite::Lax;
    if (name.compare(u"none"_s, Qt::CaseInsensitive) == 0 ||
        name.compare(u"no_restriction"_s, Qt::CaseInsensitive) == 0)
        return QNetworkCookie::SameSite::None;
    return QNetworkCookie::SameSite::Default;
}

// Cookies are appended as they are read, so those before a bad entry stay in the list when a
// message comes back.
QString readJsonCookies(const QByteArray &bytes, QList<QNetworkCookie> *cookies) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return u"it is neither a cookies.txt nor a JSON array of cookies (%1)"_s.arg(
            error.error != QJsonParseError::NoError ? error.errorString() : u"not an array"_s);
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // An element that is no object becomes an empty one here and is then refused for its
        // missing name. A missing value is no fault and gives an empty cookie value.
        const QJsonObject entry = array.at(i).toObject();
        const QString name = entry.value(u"name"_s).toString();
        const QString domain = entry.value(u"domain"_s).toString();
        if (name.isEmpty() || domain.isEmpty())
            return u"cookie %1 of the array has no name or no domain"_s.arg(i + 1);
        QNetworkCookie cookie(name.toUtf8(), entry.value(u"value"_s).toString().toUtf8());
        cookie.setDomain(domain);
        cookie.setPath(entry.value(u"path"_s).toString(u"/"_s));
        cookie.setSecure(entry.value(u"secure"_s).toBool());
        cookie.setHttpOnly(entry.value(u"httpOnly"_s).toBool());
        // The expiry, in seconds since 1970, is known under two names, and expires wins when both
        // are there. Zero, a negative number such as -1 or something that is no number sets no
        // date, which leaves a session cookie. Fractions of a second are dropped.
        const double expires = entry.contains(u"expires"_s) ? entry.value(u"expires"_s).toDouble()
                                                            : entry.value(u"expirationDate"_s).toDouble();
        if (expires > 0)
            cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(qint64(expires)));
        cookie.setSameSitePolicy(sameSiteNamed(entry.value(u"sameSite"_s).toString()));
        cookies->append(cookie);
    }
    return {};
}

} // namespace

// Looks at the page setup only; cookies, scripts or a selector do not count. The default paper and
// margins stand as numbers here and again in record(), so a changed default has to be changed in
// both.
bool TCaptureOptions::hasDefaultPageSetup() const {
    return paper == QSizeF(8.5, 11) && margins == QMarginsF(0.4, 0.4, 0.4, 0.4) && pageRanges.isEmpty() &&
           scale == 1 && !cssPageSize && headerHtml.isEmpty() && footerHtml.isEmpty();
}

// A field gets a key only when it differs from the default it is compared with. The password is
// not put in, cookies appear as a count, and scripts, styles, page headers and footers as a plain
// true, so neither their secrets nor their length reach the record.
QJsonObject TCaptureOptions::record() const {
    QJsonObject asked;
    const auto put = [&asked](const char *name, const QJsonValue &value, bool given) {
        if (given)
            asked.insert(QLatin1String(name), value);
    };
    put("wait_for", waitForSelector, !waitForSelector.isEmpty());
    put("wait_for_js", waitForExpression, !waitForExpression.isEmpty());
    put("wait_until", u"networkidle"_s, waitNetworkIdle);
    put("paper", u"%1x%2in"_s.arg(paper.width()).arg(paper.height()), paper != QSizeF(8.5, 11));
    put("margins",
        u"%1,%2,%3,%4in"_s.arg(margins.top()).arg(margins.right()).arg(margins.bottom()).arg(margins.left()),
        margins != QMarginsF(0.4, 0.4, 0.4, 0.4));
    put("page_ranges", pageRanges, !pageRanges.isEmpty());
    put("scale", scale, scale != 1);
    put("css_page_size", true, cssPageSize);
    put("header_html", true, !headerHtml.isEmpty());
    put("footer_html", true, !footerHtml.isEmpty());
    QJsonArray names;
    for (const auto &[name, value] : headers)
        names.append(QString::fromLatin1(name));
    // The names only: a header's value may be a token.
    put("headers", names, !headers.isEmpty());
    put("header_everywhere", true, headersEverywhere);
    put("user", user, !user.isEmpty());
    put("cookies", int(cookies.size()), !cookies.isEmpty());
    put("selector", selector, !selector.isEmpty());
    put("padding", padding, padding != 0);
    put("script", true, !script.isEmpty());
    put("style", true, !style.isEmpty());
    put("omit_background", true, omitBackground);
    put("color_scheme", colorScheme, !colorScheme.isEmpty());
    put("media", media, !media.isEmpty());
    put("user_agent", userAgent, !userAgent.isEmpty());
    put("device_scale_factor", deviceScaleFactor, deviceScaleFactor != 1);
    put("archive", archive, !archive.isEmpty());
    return asked;
}

// Each name here or in CaptureSwitches needs its branch in TakeCaptureOption; one listed without
// it would be answered with "is no capture option".
QStringList CaptureOptionsWithValue() {
    return {u"wait-for"_s,
            u"wait-for-js"_s,
            u"wait-until"_s,
            u"paper"_s,
            u"margins"_s,
            u"page-ranges"_s,
            u"scale"_s,
            u"header-html"_s,
            u"footer-html"_s,
            u"header"_s,
            u"user"_s,
            u"password-file"_s,
            u"cookies"_s,
            u"selector"_s,
            u"padding"_s,
            u"script"_s,
            u"style"_s,
            u"color-scheme"_s,
            u"media"_s,
            u"user-agent"_s,
            u"device-scale-factor"_s,
            u"archive"_s,
            u"archive-max-body"_s};
}

// TakeCaptureOption ignores the value passed with these and can only turn their fields on, never
// off.
QStringList CaptureSwitches() {
    return {u"css-page-size"_s, u"header-everywhere"_s, u"omit-background"_s};
}

// The units kb, mb and gb count in thousands, kib, mib and gib in steps of 1024, in any letter
// case; no unit means bytes. So 100MB gives 100 x 1,000,000 = 100,000,000 and 1MiB gives
// 1,048,576. A sign or a decimal point is refused.
bool ReadByteCount(const QString &text, qint64 *bytes) {
    static const QRegularExpression count(u"^([0-9]+)\\s*(|b|kb|mb|gb|kib|mib|gib)$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = count.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const QString unit = match.captured(2).toLower();
    const qint64 factor = unit == u"kb"_s    ? 1000
                          : unit == u"mb"_s  ? 1000 * 1000
                          : unit == u"gb"_s  ? 1000 * 1000 * 1000
                          : unit == u"kib"_s ? 1024
                          : unit == u"mib"_s ? 1024 * 1024
                          : unit == u"gib"_s ? 1024 * 1024 * 1024
                                             : 1;
    bool ok = false;
    const qint64 number = match.captured(1).toLongLong(&ok);
    // The limit is divided rather than the number multiplied, because the product could overflow
    // before it was compared. A number too long for 64 bits is already caught by ok.
    if (!ok || number > std::numeric_limits<qint64>::max() / factor)
        return false;
    *bytes = number * factor;
    return true;
}

// A number without a unit counts as inches. 210mm gives 210 / 25.4, about 8.27, and 96px gives 1.
// Units have to be in lower case, a sign is refused, and .5in is read while a number ending in its
// point is not.
bool ReadLength(const QString &text, double *inches) {
    static const QRegularExpression length(u"^([0-9]*\\.?[0-9]+)\\s*(mm|cm|in|px)?$"_s);
    const QRegularExpressionMatch match = length.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    *inches = unit == u"mm"_s   ? number / 25.4
              : unit == u"cm"_s ? number / 2.54
              : unit == u"px"_s ? number / 96
                                : number;
    return std::isfinite(*inches);
}

// A missing port is filled in before the comparison, so an https address with port 443 and one
// without a port share an origin, while http and https on one host do not. An empty origin matches
// nothing, not even another empty one.
bool SameOrigin(const QUrl &url, const QUrl &origin) {
    const auto port = [](const QUrl &address) {
        return address.port(address.scheme() == u"https"_s ? 443 : 80);
    };
    return !origin.isEmpty() && url.scheme() == origin.scheme() && url.host() == origin.host() &&
           port(url) == port(origin);
}

// At most six digits for a page keep toInt from overflowing. "1-3, 7" and "3-3" pass; "0", "7-3"
// and "1-" do not. Parts that overlap or run out of order are let through.
bool ValidPageRanges(const QString &ranges) {
    static const QRegularExpression range(u"^([1-9][0-9]{0,5})(?:-([1-9][0-9]{0,5}))?$"_s);
    // An empty text splits into one empty part, which the pattern then refuses.
    const QStringList parts = ranges.split(u',');
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = range.match(part.trimmed());
        if (!match.hasMatch())
            return false;
        if (!match.captured(2).isEmpty() && match.captured(2).toInt() < match.captured(1).toInt())
            return false;
    }
    return !parts.isEmpty();
}

// The first character that is not white space tells the formats apart: a bracket opens a JSON
// array, while a line of a cookies.txt starts with a domain or a #. As in readJsonCookies, cookies
// read before a bad line stay in the list.
QString ReadCookiesFile(const QByteArray &bytes, QList<QNetworkCookie> *cookies) {
    if (bytes.trimmed().startsWith('['))
        return readJsonCookies(bytes, cookies);
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // curl marks an HttpOnly cookie as a comment of its own kind.
        const bool httpOnly = line.startsWith("#HttpOnly_");
        // The marker begins with # like a comment, so it has to be tested first, or these cookies
        // would be skipped. Cutting its 10 characters leaves the domain as the first field.
        if (httpOnly)
            line = line.mid(10);
        else if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // The fields are domain, subdomain flag, path, secure flag, expiry, name and value. A
        // cookie with an empty value ends in a tab, and split keeps the empty part after it, so it
        // still has seven; trimming the line beforehand would lose that one.
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 7)
            return u"line %1 is not a cookie: seven fields separated by tabs are needed, it has %2"_s
                .arg(i + 1)
                .arg(fields.size());
        bool numeric = false;
        const qint64 expires = fields.at(4).toLongLong(&numeric);
        if (fields.at(0).isEmpty() || fields.at(5).isEmpty() || !numeric)
            return u"line %1 is not a cookie: it has no domain, no name or no expiry"_s.arg(i + 1);
        QNetworkCookie cookie(fields.at(5), fields.at(6));
        const QString domain = QString::fromUtf8(fields.at(0));
        // TRUE: the domain's subdomains too, which a leading dot says.
        cookie.setDomain(fields.at(1) == "TRUE" && !domain.startsWith(u'.') ? u'.' + domain : domain);
        cookie.setPath(QString::fromUtf8(fields.at(2)));
        cookie.setSecure(fields.at(3) == "TRUE");
        cookie.setHttpOnly(httpOnly);
        // An expiry of 0 marks a session cookie, which is given no date.
        if (expires > 0)
            cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expires));
        cookies->append(cookie);
    }
    return {};
}

// Messages do not name the option, unlike those of SettleCaptureOptions. Some branches write the
// field before checking it, as padding does, so the options are fit for use only while the answers
// stay empty. A repeated option replaces the earlier value, but header and cookies add to their
// lists.
QString TakeCaptureOption(const QString &name, const QString &value, TCaptureOptions *o) {
    if (name == u"wait-for"_s || name == u"selector"_s) {
        if (value.trimmed().isEmpty())
            return u"a CSS selector is needed"_s;
        (name == u"wait-for"_s ? o->waitForSelector : o->selector) = value;
        return {};
    }
    if (name == u"wait-for-js"_s) {
        if (value.trimmed().isEmpty())
            return u"a JavaScript expression is needed"_s;
        o->waitForExpression = value;
        return {};
    }
    if (name == u"wait-until"_s) {
        QString until;
        const QString fault = oneOf(value, {u"load"_s, u"networkidle"_s}, &until);
        // On a fault until is still empty, so the wait for an idle network is off. A later load
        // also undoes an earlier networkidle.
        o->waitNetworkIdle = until == u"networkidle"_s;
        return fault;
    }
    if (name == u"paper"_s) {
        for (const auto &[paperName, size] : kPapers) {
            if (value.compare(paperName, Qt::CaseInsensitive) == 0) {
                o->paper = size;
                return {};
            }
        }
        // Each side carries its own unit: 210mmx297mm is A4, but in 210x297mm the first side
        // counts as 210 inches and exceeds the limit of 200.
        const QStringList sides = value.split(u'x');
        double width = 0;
        double height = 0;
        if (sides.size() != 2 || !ReadLength(sides.at(0), &width) || !ReadLength(sides.at(1), &height) ||
            width < 1 || height < 1 || width > 200 || height > 200)
            return u"'%1' is not letter, legal, a3, a4, a5 or WIDTHxHEIGHT (mm, cm, in or px), each from 1 "
                   u"in "
                   u"to 200 in"_s.arg(value);
        o->paper = QSizeF(width, height);
        return {};
    }
    if (name == u"margins"_s) {
        const QStringList sides = value.split(u',');
        QList<double> inches;
        for (const QString &side : sides) {
            double length = 0;
            if (!ReadLength(side, &length))
                return u"'%1' is not one length or top,right,bottom,left (mm, cm, in or px)"_s.arg(value);
            inches.append(length);
        }
        // The option names the sides in the order of CSS, top, right, bottom, left, while
        // QMarginsF takes left, top, right, bottom. So 1in,2in,3in,4in becomes QMarginsF(4, 1, 2,
        // 3).
        if (inches.size() == 1)
            o->margins = QMarginsF(inches[0], inches[0], inches[0], inches[0]);
        else if (inches.size() == 4)
            o->margins = QMarginsF(inches[3], inches[0], inches[1], inches[2]);
        else
            return u"'%1' is not one length or top,right,bottom,left (mm, cm, in or px)"_s.arg(value);
        return {};
    }
    if (name == u"page-ranges"_s) {
        if (!ValidPageRanges(value))
            return u"'%1' is not pages such as 1-3,7 (each from 1, each range from low to high)"_s.arg(value);
        o->pageRanges = value;
        return {};
    }
    if (name == u"scale"_s)
        return readNumber(value, 0.1, 2, &o->scale);
    if (name == u"header-html"_s)
        return readFile(value, &o->headerHtml);
    if (name == u"footer-html"_s)
        return readFile(value, &o->footerHtml);
    if (name == u"header"_s)
        return readHeader(value, &o->headers);
    if (name == u"user"_s) {
        // Only the first colon separates, so NAME:a:b has the password a:b. Without a colon the
        // password is left alone, which keeps one already read from --password-file.
        const qsizetype colon = value.indexOf(u':');
        o->user = colon < 0 ? value : value.left(colon);
        if (colon >= 0)
            o->password = value.mid(colon + 1);
        return o->user.isEmpty() ? u"a user name is needed (NAME or NAME:PASSWORD)"_s : QString();
    }
    if (name == u"password-file"_s) {
        QString password;
        const QString fault = readFile(value, &password);
        // The file's first line: an editor's final newline is not part of it.
        o->password = password.section(u'\n', 0, 0).remove(u'\r');
        return fault;
    }
    if (name == u"cookies"_s) {
        QFile file(value);
        if (!file.open(QIODevice::ReadOnly))
            return u"the file '%1' cannot be read: %2"_s.arg(value, file.errorString());
        // ReadCookiesFile sees only bytes, so the file's name is put before its message here.
        const QString fault = ReadCookiesFile(file.readAll(), &o->cookies);
        return fault.isEmpty() ? QString() : value + u": "_s + fault;
    }
    if (name == u"padding"_s) {
        // toInt gives 0 for text that is no number, so only ok tells such text from a real 0.
        bool ok = false;
        o->padding = value.toInt(&ok);
        return ok && o->padding >= 0 && o->padding <= 1000
                   ? QString()
                   : u"'%1' is not a number of pixels from 0 to 1000"_s.arg(value);
    }
    if (name == u"script"_s)
        return readFile(value, &o->script);
    if (name == u"style"_s)
        return readFile(value, &o->style);
    if (name == u"color-scheme"_s)
        return oneOf(value, {u"light"_s, u"dark"_s}, &o->colorScheme);
    if (name == u"media"_s)
        return oneOf(value, {u"screen"_s, u"print"_s}, &o->media);
    if (name == u"user-agent"_s) {
        // A line break would end the User-Agent header and begin another one.
        if (value.trimmed().isEmpty() || value.contains(u'\n') || value.contains(u'\r'))
            return u"a user agent on one line is needed"_s;
        o->userAgent = value;
        return {};
    }
    if (name == u"device-scale-factor"_s)
        return readNumber(value, 0.5, 4, &o->deviceScaleFactor);
    if (name == u"archive"_s) {
        // The ending alone is 5 characters long, so the length test asks for at least one
        // character before it.
        if (!value.endsWith(u".wacz"_s, Qt::CaseInsensitive) || value.size() <= 5)
            return u"'%1' is not the name of a WACZ file (NAME.wacz)"_s.arg(value);
        o->archive = value;
        return {};
    }
    if (name == u"archive-max-body"_s)
        return ReadByteCount(value, &o->archiveMaxBody) && o->archiveMaxBody > 0
                   ? QString()
                   : u"'%1' is not a number of bytes (such as 100MB)"_s.arg(value);
    if (name == u"css-page-size"_s)
        o->cssPageSize = true;
    else if (name == u"header-everywhere"_s)
        o->headersEverywhere = true;
    else if (name == u"omit-background"_s)
        o->omitBackground = true;
    else
        return u"is no capture option"_s;
    return {};
}

// Options may come in any order, so checks that compare two of them wait until here. The first
// fault ends the checks, and its message starts with the option it concerns.
QString SettleCaptureOptions(TCaptureOptions *o) {
    // The environment is asked only when there is a user and the options gave no password. A
    // variable left set therefore never causes the complaint below about a password without a
    // user.
    if (!o->user.isEmpty() && o->password.isEmpty())
        o->password = qEnvironmentVariable("GLINTPAGE_PASSWORD");
    if (!o->user.isEmpty() && o->password.isEmpty())
        return u"--user: no password: give NAME:PASSWORD, --password-file FILE or GLINTPAGE_PASSWORD"_s;
    if (o->user.isEmpty() && !o->password.isEmpty())
        return u"--password-file: it is the password of --user NAME, which is not given"_s;
    if (o->padding != 0 && o->selector.isEmpty())
        return u"--padding: it is room around the element of --selector, which is not given"_s;
    // The limit counts as given when it differs from that of a fresh TCaptureOptions, so one typed
    // at exactly the default passes unnoticed without an archive.
    if (o->archive.isEmpty() && o->archiveMaxBody != TCaptureOptions().archiveMaxBody)
        return u"--archive-max-body: it is the limit of --archive FILE.wacz, which is not given"_s;
    if (o->headersEverywhere && o->headers.isEmpty())
        return u"--header-everywhere: no --header is given"_s;
    // More than 0.1 in has to remain in each direction. On letter paper, 8.5 in wide, side margins
    // of 4.1 in pass (8.2 is below 8.4) and margins of 4.25 in do not (8.5 is above it).
    if (o->margins.left() + o->margins.right() >= o->paper.width() - 0.1 ||
        o->margins.top() + o->margins.bottom() >= o->paper.height() - 0.1)
        return u"--margins: they leave no room on the paper (%1 x %2 in)"_s.arg(o->paper.width(), 0, 'g', 4)
            .arg(o->paper.height(), 0, 'g', 4);
    return {};
}

// The limits are typed into this text by hand: 0.1 to 2 for --scale and 0.5 to 4 for
// --device-scale-factor repeat the numbers in TakeCaptureOption and have to change with them.
QString CaptureOptionsUsage() {
    return u"When the page is ready (after the load, before --delay, within --timeout):\n"
           "  --wait-for SELECTOR    until an element matching it is in the page and has a box\n"
           "  --wait-for-js EXPR     until the expression is true (a promise is awaited)\n"
           "  --wait-until U         load (the default) or networkidle (nothing loading for 0.5 s)\n"
           "Page setup of PDFs and page images:\n"
           "  --paper P              letter (the default), legal, a3, a4, a5 or WIDTHxHEIGHT\n"
           "  --margins M            one length or top,right,bottom,left (0.4in by default);\n"
           "                         lengths in mm, cm, in or px\n"
           "  --page-ranges R        pages such as 1-3,7\n"
           "  --scale S              0.1 to 2\n"
           "  --css-page-size        the page's own @page size wins\n"
           "  --header-html FILE     a header on every page, and --footer-html FILE a footer; their\n"
           "                         elements of class pageNumber, totalPages, title, url and date\n"
           "                         are filled in\n"
           "Pages behind a login:\n"
           "  --header \"N: V\"        sent to each entry's own origin (repeatable)\n"
           "  --header-everywhere    send the headers to every address a page loads\n"
           "  --user NAME[:PASSWORD] answers the HTTP login of each entry's own origin; a password\n"
           "                         on the command line is readable by other users: give it with\n"
           "                         --password-file FILE or GLINTPAGE_PASSWORD instead\n"
           "  --cookies FILE         a cookies.txt (as curl and wget write it) or a JSON array\n"
           "Screenshots and the page:\n"
           "  --selector CSS         a screenshot of the first matching element, --padding N\n"
           "                         pixels around it\n"
           "  --script FILE          run before the capture; a script that throws fails the entry\n"
           "  --style FILE           a style sheet added to the page\n"
           "  --omit-background      PNG screenshots with transparency where the page has none\n"
           "  --color-scheme C       light or dark (prefers-color-scheme)\n"
           "  --media M              screen or print\n"
           "  --user-agent TEXT, --device-scale-factor N (0.5 to 4)\n"
           "An archive of what the pages sent and received (the system's Chromium only):\n"
           "  --archive FILE.wacz    every request and answer, and the files made of each entry,\n"
           "                         as WARC records in a WACZ package\n"
           "  --archive-max-body N   bodies longer than N bytes (100MB by default) are kept cut\n"_s;
}
