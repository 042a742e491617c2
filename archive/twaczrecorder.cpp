/*
 * Turns a run's exchanges, files and pages into WARC records in a temporary folder and packs them
 * into one WACZ. start() comes first: it makes the folder and the first WARC file. An exchange
 * goes through open(), append() calls and close(), which writes its response, index line and
 * request; keepFile() writes its record and index line at once. Records pass through
 * writeRecord(), which hashes the block and moves to a new WARC file when the current one is full.
 * The first recording failure stays in FError: writing then stops and finish() returns it.
 * Otherwise finish() closes open exchanges, sorts the index and builds the ZIP.
 */
#include "archive/twaczrecorder.h"

#include "app/partfile.h"
#include "archive/surt.h"
#include "archive/zipwriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A body grows in memory up to this, then goes to the disk.
constexpr qint64 kInMemory = 1 << 20;

// Random, so each call gives another id; a caller that must name the record elsewhere keeps the
// result. The angle brackets are part of the value in WARC headers.
QByteArray recordId() {
    return "<urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '>';
}

// The Z is written as plain text, so the time has to be turned to UTC first: 14:05:09.007 at two
// hours east of UTC becomes 12:05:09.007Z.
QByteArray warcDate(const QDateTime &time) {
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s).toLatin1();
}

// Stands in when the exchange came without a status text. A code not listed gives an empty text,
// which responseHead() then leaves out together with the space before it.
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return {};
    }
}

// A header value may not run over lines; several values of one name are
// several header lines.
QByteArray headerLines(const QList<THttpHeader> &headers) {
    // A Set-Cookie value of "a=1\nb=2" becomes two Set-Cookie lines. An empty value still gives
    // one line, as split() returns one empty part for it.
    QByteArray lines;
    for (const THttpHeader &header : headers)
        for (const QByteArray &value : header.value.split('\n'))
            lines += header.name + ": " + value.trimmed() + "\r\n";
    return lines;
}

// The answer's head as the archive keeps it: the body is stored decoded, so
// what said how it was sent is kept under another name, and the length is the
// stored body's.
QByteArray responseHead(const TExchange &exchange, qint64 stored) {
    // An answer sent compressed with Content-Length 300 that decodes to 1000 bytes is kept with
    // X-Archive-Orig-Content-Length: 300 and Content-Length: 1000. Without the renaming a reader
    // would try to decode the plain body again, or stop at the wrong length.
    QList<THttpHeader> headers;
    for (const THttpHeader &header : exchange.responseHeaders) {
        const QByteArray name = header.name.toLower();
        if (name == "content-encoding" || name == "transfer-encoding" || name == "content-length")
            headers.append({"X-Archive-Orig-" + header.name, header.value});
        else
            headers.append(header);
    }
    headers.append({"Content-Length", QByteArray::number(stored)});
    // The text that came with the answer wins over the table. With neither, the status line ends
    // right after the number.
    const QByteArray text = exchange.statusText.isEmpty() ? reason(exchange.status) : exchange.statusText;
    return "HTTP/1.1 " + QByteArray::number(exchange.status) +
           (text.isEmpty() ? QByteArray() : QByteArray(" ") + text) + "\r\n" + headerLines(headers) + "\r\n";
}

QByteArray requestHead(const TExchange &exchange) {
    // The request line carries path and query but no fragment: "/x?q=1#top" is asked for as
    // "/x?q=1". An empty path becomes "/", since the line needs a target.
    const QUrl url(exchange.url);
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QList<THttpHeader> headers;
    // Header names are compared in lower case, as HTTP doesn't tell "Host" from "host".
    const bool hasHost = std::any_of(exchange.requestHeaders.begin(), exchange.requestHeaders.end(),
                                     [](const THttpHeader &h) { return h.name.toLower() == "host"; });
    // HTTP/1.1 requires a Host header, so one is made from the URL. section() takes what follows
    // the last '@', which keeps a user name and password out of it: "me:pw@host:8080" gives
    // "host:8080", and an authority without '@' stays whole.
    if (!hasHost)
        headers.append({"Host", url.authority(QUrl::FullyEncoded).section(u'@', -1).toLatin1()});
    headers.append(exchange.requestHeaders);
    return exchange.method + ' ' + target + " HTTP/1.1\r\n" + headerLines(headers) + "\r\n";
}

// Takes the first Content-Type and drops its parameters: "Text/HTML; charset=utf-8" gives
// "text/html". Without such a header the result is empty, and so is the index entry's mime.
QByteArray mimeOf(const QList<THttpHeader> &headers) {
    for (const THttpHeader &header : headers)
        if (header.name.toLower() == "content-type")
            return header.value.split(';').first().trimmed().toLower();
    return {};
}

QByteArray sha256Label(const QByteArray &hex) {
    return "sha256:" + hex;
}

// Hashes start and the size bytes of rest, and rewinds rest for the write.
QByteArray digestOf(const QByteArray &start, QIODevice *rest, qint64 size) {
    // The digest stands in the record's header, ahead of the block, so the block is read twice:
    // here for the hash, then by TWarcFile::write(). Reading in chunks keeps a large body out of
    // memory.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(start);
    if (rest && size > 0) {
        rest->seek(0);
        for (qint64 read = 0; read < size;) {
            const QByteArray chunk = rest->read(qMin<qint64>(1 << 20, size - read));
            // A device that ends early only stops the loop here; the write that follows meets the
            // same shortfall and reports it.
            if (chunk.isEmpty())
                break;
            hash.addData(chunk);
            read += chunk.size();
        }
        // TWarcFile::write() reads from where the device stands, so without this it would find
        // nothing left.
        rest->seek(0);
    }
    return hash.result().toHex();
}

} // namespace

// The path is made absolute now, so a later change of the working directory doesn't move the
// archive. Nothing is created on the disk before start().
TWaczRecorder::TWaczRecorder(const QString &target, qint64 bodyLimit, qint64 fileLimit)
    : FTarget(QFileInfo(target).absoluteFilePath()),
      FSoftware(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion()),
      FBodyLimit(bodyLimit), FFileLimit(fileLimit) {}

// Defined here because the header only declares QTemporaryFile, which TOpen's destructor needs
// whole. FFolder is declared before the files kept in it and so is destroyed after them, taking
// the folder along if finish() hasn't.
TWaczRecorder::~TWaczRecorder() = default;

// Keeps the first reason, since later failures tend to follow from it. The false lets a caller
// return the call's result directly.
bool TWaczRecorder::fail(const QString &why) {
    if (FError.isEmpty())
        FError = why;
    return false;
}

QString TWaczRecorder::start() {
    // An empty result means success.
    const QFileInfo target(FTarget);
    // Beside the archive, so that its package is a rename away, and hidden.
    FFolder =
        std::make_unique<QTemporaryDir>(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!FFolder->isValid())
        return u"the archive's records cannot be kept in %1: %2"_s.arg(target.absolutePath(),
                                                                       FFolder->errorString());
    FCreated = QDateTime::currentDateTimeUtc();
    FIndex.setFileName(FFolder->filePath(u"index.cdxj"_s));
    FPages.setFileName(FFolder->filePath(u"pages.jsonl"_s));
    if (!FIndex.open(QIODevice::WriteOnly) || !FPages.open(QIODevice::WriteOnly))
        return u"the archive's records cannot be kept in %1"_s.arg(FFolder->path());
    // The returned bool can be ignored: a failure in there has set FError, which is what start()
    // returns.
    nextFile();
    return FError;
}

// Finishes the current WARC file, if there is one, and begins the next. FDone holds closed files
// only, so their sizes and digests no longer change.
bool TWaczRecorder::nextFile() {
    if (FWarc) {
        if (!FWarc->close())
            return fail(FWarc->error());
        FDone.append({QFileInfo(FWarc->path()).fileName(), FWarc->path(), FWarc->size(), FWarc->crc(),
                      FWarc->sha256()});
    }
    // Numbered from the files done, padded to five digits: with two done, the next is
    // capture-00003.warc.gz.
    const QString name = u"capture-%1.warc.gz"_s.arg(FDone.size() + 1, 5, 10, QChar(u'0'));
    FWarc = std::make_unique<TWarcFile>();
    if (!FWarc->open(FFolder->filePath(name)))
        return fail(FWarc->error());
    // Each file begins by saying what wrote it; the records after it name it.
    const QByteArray info = "software: " + FSoftware.toUtf8() + "\r\nformat: WARC File Format 1.1\r\n";
    const QByteArray infoId = recordId();
    // Emptied before the warcinfo record is written, for two reasons: that record must not name
    // the previous file's warcinfo, and writeRecord() skips its size check while the id is empty.
    // Otherwise a very small file limit would make the two methods call each other without end.
    FWarcinfoId.clear();
    TWritten written;
    if (!writeRecord("warcinfo", {}, QDateTime::currentDateTimeUtc(),
                     {"WARC-Record-ID: " + infoId, "WARC-Filename: " + name.toUtf8(),
                      "Content-Type: application/warc-fields"},
                     info, nullptr, 0, false, &written))
        return false;
    FWarcinfoId = infoId;
    return true;
}

// Returns false once FError is set, by this call or an earlier one. On success, written tells
// where the record lies in the current WARC file.
bool TWaczRecorder::writeRecord(const QByteArray &type, const QString &uri, const QDateTime &time,
                                const QList<QByteArray> &fields, const QByteArray &start, QIODevice *rest,
                                qint64 size, bool blockIsPayload, TWritten *written) {
    if (!FError.isEmpty() || !FWarc)
        return false;
    // The size is checked before a record, not during it, so a record stays in one file and a file
    // may pass the limit by its last record. With a limit of 1000 MB, a file at 999 MB still takes
    // a 300 MB record; the one after goes to a new file. This has to come before the header is
    // built, as nextFile() changes FWarcinfoId.
    if (FWarc->size() >= FFileLimit && !FWarcinfoId.isEmpty() && !nextFile())
        return false;
    QByteArray header = "WARC/1.1\r\nWARC-Type: " + type + "\r\n";
    if (!uri.isEmpty())
        header += "WARC-Target-URI: " + uri.toUtf8() + "\r\n";
    header += "WARC-Date: " + warcDate(time) + "\r\n";
    if (!FWarcinfoId.isEmpty())
        header += "WARC-Warcinfo-ID: " + FWarcinfoId + "\r\n";
    for (const QByteArray &field : fields)
        header += field + "\r\n";
    written->digest = sha256Label(digestOf(start, rest, size));
    // A response's block is HTTP head plus body, so its payload digest differs from the block's
    // and close() passes it in fields instead.
    if (blockIsPayload)
        header += "WARC-Payload-Digest: " + written->digest + "\r\n";
    // The length is that of the block before compression, while written->length is the compressed
    // size of the whole record.
    header += "WARC-Block-Digest: " + written->digest +
              "\r\nContent-Length: " + QByteArray::number(start.size() + size) + "\r\n\r\n";
    if (!FWarc->write(header, start, rest, size, &written->offset, &written->length))
        return fail(FWarc->error());
    return true;
}

// The file name is taken from the current WARC file, so this must run after the record is written
// and before the next one, which may begin a new file.
void TWaczRecorder::index(const QString &uri, const QDateTime &time, const QJsonObject &fields) {
    if (!FError.isEmpty())
        return;
    QJsonObject entry = fields;
    entry.insert(u"url"_s, uri);
    entry.insert(u"filename"_s, QFileInfo(FWarc->path()).fileName());
    // Compact JSON escapes line breaks inside values, so an entry stays on one line; finish()
    // relies on that when it splits and sorts the lines.
    const QByteArray line = SurtKey(uri).toUtf8() + ' ' + IndexTimestamp(time).toLatin1() + ' ' +
                            QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    if (FIndex.write(line) != line.size())
        fail(u"the archive's index cannot be written: "_s + FIndex.errorString());
}

int TWaczRecorder::open(const TExchange &exchange) {
    // Handles count up from 1 and aren't used again. Nothing is written for the exchange until
    // close(), so several can be open at once without mixing their records.
    const int handle = FNextHandle++;
    auto body = std::make_unique<TOpen>();
    body->exchange = exchange;
    FOpen.emplace(handle, std::move(body));
    return handle;
}

void TWaczRecorder::append(int handle, const QByteArray &bytes) {
    const auto found = FOpen.find(handle);
    if (found == FOpen.end() || !FError.isEmpty())
        return;
    TOpen &body = *found->second;
    QByteArray kept = bytes;
    // With a limit of 100 and 90 bytes held, a chunk of 25 is cut to 10 and the body is marked as
    // cut; later chunks shrink to nothing. A body that exactly fills the limit isn't marked.
    if (body.size + kept.size() > FBodyLimit) {
        kept.truncate(qMax<qint64>(0, FBodyLimit - body.size));
        body.cut = true;
    }
    if (kept.isEmpty())
        return;
    // Hashes just the bytes that are kept, so the payload digest matches the stored body even when
    // it was cut.
    body.payload.addData(kept);
    body.size += kept.size();
    // With 700 KiB held, a further 400 KiB would pass 1 MiB and sends the body to the disk. Once
    // there is a spill file, all later chunks go to it.
    if (!body.spill && body.memory.size() + kept.size() <= kInMemory) {
        body.memory += kept;
        return;
    }
    // What was held in memory goes into the file first, so the bytes stay in order.
    if (!body.spill) {
        body.spill = std::make_unique<QTemporaryFile>(FFolder->filePath(u"body-XXXXXX"_s));
        if (!body.spill->open() || body.spill->write(body.memory) != body.memory.size())
            fail(u"a body cannot be kept in %1: %2"_s.arg(FFolder->path(), body.spill->errorString()));
        body.memory.clear();
    }
    if (body.spill->write(kept) != kept.size())
        fail(u"a body cannot be kept in %1: %2"_s.arg(FFolder->path(), body.spill->errorString()));
}

void TWaczRecorder::close(int handle, TBodyEnd end) {
    const auto found = FOpen.find(handle);
    if (found == FOpen.end())
        return;
    // Taken out of the map before anything can return early: the body and its spill file are then
    // freed on every path, and the loop in finish() that closes the first open exchange comes to
    // an end.
    const std::unique_ptr<TOpen> body = std::move(found->second);
    FOpen.erase(found);
    if (!FError.isEmpty())
        return;
    const TExchange &exchange = body->exchange;
    QBuffer memory(&body->memory);
    memory.open(QIODevice::ReadOnly);
    QIODevice *rest = body->spill ? static_cast<QIODevice *>(body->spill.get()) : &memory;
    rest->seek(0);
    // Both ids are made before either record is written, because each record names the other in
    // WARC-Concurrent-To.
    const QByteArray responseId = recordId();
    const QByteArray requestId = recordId();
    QList<QByteArray> fields{"WARC-Record-ID: " + responseId, "WARC-Concurrent-To: " + requestId,
                             "Content-Type: application/http; msgtype=response",
                             "WARC-Payload-Digest: " + sha256Label(body->payload.result().toHex())};
    // The limit goes first: a body cut by it and then broken off is marked "length", not
    // "disconnect".
    if (body->cut || end == TBodyEnd::CutAtLimit)
        fields.append("WARC-Truncated: length");
    else if (end == TBodyEnd::BrokenOff)
        fields.append("WARC-Truncated: disconnect");
    TWritten response;
    if (!writeRecord("response", exchange.url, exchange.time, fields, responseHead(exchange, body->size),
                     rest, body->size, false, &response))
        return;
    // Indexed before the request is written, while FWarc is still the file holding the response.
    // The request gets no index line.
    index(exchange.url, exchange.time,
          {{u"mime"_s, QString::fromLatin1(mimeOf(exchange.responseHeaders))},
           {u"status"_s, QString::number(exchange.status)},
           {u"digest"_s, QString::fromLatin1(sha256Label(body->payload.result().toHex()))},
           {u"offset"_s, QString::number(response.offset)},
           {u"length"_s, QString::number(response.length)}});
    QBuffer sent;
    sent.setData(exchange.requestBody);
    sent.open(QIODevice::ReadOnly);
    TWritten request;
    // The result isn't needed: a failure is already in FError, and nothing follows that depends on
    // it.
    writeRecord("request", exchange.url, exchange.time,
                {"WARC-Record-ID: " + requestId, "WARC-Concurrent-To: " + responseId,
                 "Content-Type: application/http; msgtype=request"},
                requestHead(exchange), &sent, exchange.requestBody.size(), false, &request);
}

void TWaczRecorder::keepFile(const QString &uri, const QString &mimeType, const QString &path) {
    if (!FError.isEmpty())
        return;
    QFile file(path);
    // A file that can't be read fails the whole archive, not just this entry, since fail() sets
    // FError.
    if (!file.open(QIODevice::ReadOnly)) {
        fail(u"%1 cannot be read into the archive: %2"_s.arg(path, file.errorString()));
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The block is the file: its digest is the payload's too.
    TWritten written;
    // One time is used for the record and its index line, so the two agree.
    if (!writeRecord("resource", uri, now,
                     {"WARC-Record-ID: " + recordId(), "Content-Type: " + mimeType.toUtf8()}, {}, &file,
                     file.size(), true, &written))
        return;
    index(uri, now,
          {{u"mime"_s, mimeType},
           {u"digest"_s, QString::fromLatin1(written.digest)},
           {u"offset"_s, QString::number(written.offset)},
           {u"length"_s, QString::number(written.length)}});
}

void TWaczRecorder::keepPage(const QString &url, const QString &title, const QDateTime &time) {
    if (!FError.isEmpty())
        return;
    // The first page kept becomes the package's mainPageUrl.
    if (FFirstPage.isEmpty())
        FFirstPage = url;
    QJsonObject page{{u"id"_s, QUuid::createUuid().toString(QUuid::Id128)},
                     {u"url"_s, url},
                     {u"ts"_s, time.toUTC().toString(Qt::ISODateWithMs)}};
    if (!title.isEmpty())
        page.insert(u"title"_s, title);
    const QByteArray line = QJsonDocument(page).toJson(QJsonDocument::Compact) + '\n';
    if (FPages.write(line) != line.size())
        fail(u"the archive's list of pages cannot be written: "_s + FPages.errorString());
}

QString TWaczRecorder::finish() {
    if (!FFolder)
        return u"the archive was never begun"_s;
    // Exchanges still open (a run stopped mid-page) are kept as far as they came.
    while (!FOpen.empty())
        close(FOpen.begin()->first, TBodyEnd::BrokenOff);
    // Called for its first half, which closes the last WARC file and adds it to FDone. The new
    // file it begins holds just a warcinfo record; it isn't in FDone, so it stays out of the
    // package.
    if (FWarc && FError.isEmpty())
        nextFile();
    FWarc.reset();
    // Closing writes out what is still buffered, so that reading the files back below finds every
    // line.
    FIndex.close();
    FPages.close();
    if (!FError.isEmpty())
        return FError;
    QFile indexFile(FIndex.fileName());
    QFile pagesFile(FPages.fileName());
    if (!indexFile.open(QIODevice::ReadOnly) || !pagesFile.open(QIODevice::ReadOnly))
        return u"the archive's index cannot be read back from %1"_s.arg(FFolder->path());
    // The index is searched by its key: sorted bytewise.
    QList<QByteArray> lines = indexFile.readAll().split('\n');
    // The newline at the end leaves an empty last part, which would sort to the front as a blank
    // line.
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    // join() puts newlines between lines only, so the last one gets its own; an empty index stays
    // empty.
    QByteArray index = lines.join('\n');
    if (!index.isEmpty())
        index += '\n';
    const QByteArray pages = R"({"format":"json-pages-1.0","id":"pages","title":"All Pages"})"
                             "\n" +
                             pagesFile.readAll();

    QJsonArray resources;
    const auto describe = [&resources](const QString &path, const QByteArray &sha256, qint64 size) {
        resources.append(QJsonObject{{u"name"_s, QFileInfo(path).fileName()},
                                     {u"path"_s, path},
                                     {u"hash"_s, QString::fromLatin1(sha256Label(sha256))},
                                     {u"bytes"_s, size}});
    };
    for (const TDone &warc : std::as_const(FDone))
        describe(u"archive/"_s + warc.name, warc.sha256, warc.size);
    const auto hexOf = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    // Index and pages are hashed in their final form, sorted and with the heading line, because
    // those are the bytes the ZIP gets.
    describe(u"indexes/index.cdxj"_s, hexOf(index), index.size());
    describe(u"pages/pages.jsonl"_s, hexOf(pages), pages.size());
    // completeBaseName() drops the last suffix only: "my.site.wacz" gets the title "my.site".
    QJsonObject package{{u"profile"_s, u"data-package"_s},
                        {u"wacz_version"_s, u"1.1.1"_s},
                        {u"title"_s, QFileInfo(FTarget).completeBaseName()},
                        {u"created"_s, FCreated.toString(Qt::ISODate)},
                        {u"modified"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                        {u"software"_s, FSoftware},
                        {u"resources"_s, resources}};
    if (!FFirstPage.isEmpty())
        package.insert(u"mainPageUrl"_s, FFirstPage);
    const QByteArray packageJson = QJsonDocument(package).toJson(QJsonDocument::Indented);
    // The hash covers the manifest's exact bytes, so packageJson must go into the ZIP unchanged
    // after this.
    const QByteArray digestJson =
        QJsonDocument(QJsonObject{{u"path"_s, u"datapackage.json"_s},
                                  {u"hash"_s, QString::fromLatin1(sha256Label(hexOf(packageJson)))}})
            .toJson(QJsonDocument::Indented);

    TPartFile part;
    if (!part.create(QFileInfo(FTarget).absolutePath()))
        return part.error();
    TZipWriter zip(&part);
    bool ok = true;
    // Stored without further compression, so an offset from the index still holds within the
    // entry. After a first failure the && chain adds nothing more, and zip.error() keeps its
    // reason.
    for (const TDone &warc : std::as_const(FDone))
        ok = ok && zip.addStoredFile(u"archive/"_s + warc.name, warc.path, warc.size, warc.crc);
    ok = ok && zip.addBytes(u"indexes/index.cdxj"_s, index) && zip.addBytes(u"pages/pages.jsonl"_s, pages) &&
         zip.addBytes(u"datapackage.json"_s, packageJson) &&
         zip.addBytes(u"datapackage-digest.json"_s, digestJson) && zip.finish();
    if (!ok)
        return u"the archive %1 cannot be written: %2"_s.arg(FTarget, zip.error());
    if (!part.commitReplacing(FTarget, true))
        return u"the archive %1 cannot be put in place: %2"_s.arg(FTarget, part.error());
    // Removes the folder with the loose records, which are no longer needed once the archive is in
    // place.
    FFolder.reset();
    return {};
}
