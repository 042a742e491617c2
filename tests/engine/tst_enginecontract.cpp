// What a batch run may rely on from a browser engine, checked against the
// fake engine of the fast tests, against real Qt WebEngine and against the
// system's Chromium alike, so that no engine drifts from what the others do.

#include "chromium/devtoolspipe.h"
#include "chromium/tchromiumbrowser.h"
#include "engine/twebenginebrowser.h"
#include "enginetestmain.h"
#include "testfiles.h"
#include "tfakeengine.h"
#include "tloopbackserver.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The run's Chromium, for the pages of the "chromium" column, and its
// headless shell, which runs nobody watches take, for the "shell" column.
TDevToolsPipe *chromium = nullptr;
TDevToolsPipe *shell = nullptr;

// The headless shell as unattended runs start it, where it is installed.
QString shellExecutable() {
    const QString executable = TChromiumProcess::UnattendedExecutable();
    return executable.endsWith(u"/chromium-headless-shell"_s) ? executable : QString();
}

std::unique_ptr<TBrowserEngine> makeEngine(const QString &kind) {
    if (kind == u"real"_s)
        return std::make_unique<TWebEngineBrowser>(QString());
    if (kind == u"chromium"_s)
        return std::make_unique<TChromiumBrowser>(chromium);
    if (kind == u"shell"_s)
        return std::make_unique<TChromiumBrowser>(shell);
    return std::make_unique<TFakeEngine>();
}

// Keeps what an engine hands a recorder, in memory: each exchange's address,
// status, body and how the body ended.
struct TKeptExchange {
    QString url;
    int status = 0;
    QByteArray body;
    bool closed = false;
};
class TKeepingRecorder : public TExchangeRecorder {
public:
    QList<TKeptExchange> kept;
    qint64 bodyLimit() const override { return 1 << 20; }
    int open(const TExchange &exchange) override {
        kept.append({exchange.url, exchange.status, {}, false});
        return int(kept.size()) - 1;
    }
    void append(int handle, const QByteArray &bytes) override { kept[handle].body += bytes; }
    void close(int handle, TBodyEnd) override { kept[handle].closed = true; }
    void keepFile(const QString &, const QString &, const QString &) override {}
    void keepPage(const QString &, const QString &, const QDateTime &) override {}
};

// Loads an address and waits for the end of its load; false on time-out.
bool loadAndWait(TBrowserEngine &engine, const QString &address) {
    QSignalSpy loads(&engine, &TBrowserEngine::LoadingStateChange);
    engine.LoadURL(address);
    return waitUntil(loads, [&] { return !loads.isEmpty() && !loads.last().at(0).toBool(); });
}

} // namespace

class TestEngineContract : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loadReportsItsEvents_data();
    void loadReportsItsEvents();
    void silentWithoutBrowser_data();
    void silentWithoutBrowser();
    void printWritesAPdf_data();
    void printWritesAPdf();
    void bothChromiumBinariesDrawAlike_data();
    void bothChromiumBinariesDrawAlike();
    void closeReportsCloseThenBeforeClose_data();
    void closeReportsCloseThenBeforeClose();
    void flexAndGridBreakBetweenLines_data();
    void flexAndGridBreakBetweenLines();
    void printsOneAtATime_data();
    void printsOneAtATime();
    void renewWaitsForThePrint_data();
    void renewWaitsForThePrint();
    void askedWithoutABrowserAnswersWhyNot_data();
    void askedWithoutABrowserAnswersWhyNot();
    void servedPdfIsHandedOver_data();
    void servedPdfIsHandedOver();
    void crashedPageAnswersWhatWasAsked_data();
    void recordsWhatItLoadsOrSaysWhyNot_data();
    void recordsWhatItLoadsOrSaysWhyNot();
    void crashedPageAnswersWhatWasAsked();

private:
    void engines();
    // The engines that show real pages.
    void realEngines();
    // A shown browser of the kind with the contract page loaded.
    std::unique_ptr<TBrowserEngine> loadedEngine(const QString &kind, QWidget *host);

    QTemporaryDir FDir;
    TChromiumFolders FChromiumFolders;
    TChromiumFolders FShellFolders;
    QString FPage;
};

void TestEngineContract::initTestCase() {
    // Run as root, Chromium reads the pages as an unprivileged account.
    QVERIFY(QFile::setPermissions(FDir.path(),
                                  QFile::permissions(FDir.path()) | QFile::ReadOther | QFile::ExeOther));
    FPage = FDir.filePath(u"page.html"_s);
    TChromiumAccount account;
    QString error;
    QVERIFY2(ChromiumAccountFor(false, &account, &error), qPrintable(error));
    QVERIFY2(FChromiumFolders.make(account, QString(), true, &error), qPrintable(error));
    chromium = new TDevToolsPipe({TChromiumProcess::DefaultExecutable(),
                                  account,
                                  FChromiumFolders.profile(),
                                  FChromiumFolders.run(),
                                  FDir.filePath(u"chromium.log"_s),
                                  false,
                                  {},
                                  {}},
                                 this);
    if (!shellExecutable().isEmpty()) {
        QVERIFY2(FShellFolders.make(account, QString(), true, &error), qPrintable(error));
        shell = new TDevToolsPipe({shellExecutable(),
                                   account,
                                   FShellFolders.profile(),
                                   FShellFolders.run(),
                                   FDir.filePath(u"shell.log"_s),
                                   false,
                                   {},
                                   {}},
                                  this);
    }
    QVERIFY(writeAll(FPage, "<html><head><title>Contract Page</title></head><body><p>x</p></body></html>"));
}

void TestEngineContract::engines() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("fake") << u"fake"_s;
    QTest::newRow("real") << u"real"_s;
    QTest::newRow("chromium") << u"chromium"_s;
    if (!shellExecutable().isEmpty())
        QTest::newRow("shell") << u"shell"_s;
}

void TestEngineContract::realEngines() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("real") << u"real"_s;
    QTest::newRow("chromium") << u"chromium"_s;
    if (!shellExecutable().isEmpty())
        QTest::newRow("shell") << u"shell"_s;
}

std::unique_ptr<TBrowserEngine> TestEngineContract::loadedEngine(const QString &kind, QWidget *host) {
    auto engine = makeEngine(kind);
    // A PDF QtPdf reads, as the real engines print.
    if (auto *fake = qobject_cast<TFakeEngine *>(engine.get()))
        fake->pdfPages = 1;
    host->resize(400, 300);
    host->show();
    if (!engine->CreateBrowser(host) || !loadAndWait(*engine, FPage))
        return {};
    return engine;
}

void TestEngineContract::loadReportsItsEvents_data() {
    engines();
}

void TestEngineContract::loadReportsItsEvents() {
    QFETCH(QString, kind);
    auto engine = makeEngine(kind);
    if (auto *fake = qobject_cast<TFakeEngine *>(engine.get()))
        fake->titles = {{FPage, u"Contract Page"_s}};
    QWidget host;
    host.resize(400, 300);
    host.show();
    QSignalSpy created(engine.get(), &TBrowserEngine::AfterCreated);
    QVERIFY(engine->CreateBrowser(&host));
    // AfterCreated comes later, never inside CreateBrowser.
    QCOMPARE(created.count(), 0);
    // The first page may have to start a browser first, on a busy machine.
    QVERIFY(created.wait(60000));
    QCOMPARE(created.first().at(0).toInt(), engine->BrowserId());
    QVERIFY(engine->BrowserId() != 0);

    QSignalSpy loads(engine.get(), &TBrowserEngine::LoadingStateChange);
    QSignalSpy titles(engine.get(), &TBrowserEngine::TitleChange);
    QSignalSpy addresses(engine.get(), &TBrowserEngine::AddressChange);
    QVERIFY(loadAndWait(*engine, FPage));
    // Loading, then loaded; the address; the page's title last.
    QVERIFY(loads.first().at(0).toBool());
    QVERIFY(!loads.last().at(0).toBool());
    QVERIFY(waitUntil(
        titles, [&] { return !titles.isEmpty() && titles.last().at(0).toString() == u"Contract Page"_s; }));
    QVERIFY(!addresses.isEmpty());
    QVERIFY2(addresses.last().at(0).toString().endsWith(u"page.html"_s),
             qPrintable(addresses.last().at(0).toString()));

    // The same page again: its title is told by the time its load ends,
    // though it did not change, for it names the page's file.
    titles.clear();
    QString titleAtEnd;
    connect(engine.get(), &TBrowserEngine::LoadingStateChange, this, [&](bool loading) {
        if (!loading)
            titleAtEnd = titles.isEmpty() ? QString() : titles.last().at(0).toString();
    });
    QVERIFY(loadAndWait(*engine, FPage));
    QCOMPARE(titleAtEnd, u"Contract Page"_s);
}

void TestEngineContract::silentWithoutBrowser_data() {
    engines();
}

void TestEngineContract::silentWithoutBrowser() {
    QFETCH(QString, kind);
    auto engine = makeEngine(kind);
    QSignalSpy loads(engine.get(), &TBrowserEngine::LoadingStateChange);
    QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
    QCOMPARE(engine->BrowserId(), 0);
    QVERIFY(!engine->Initialized());
    engine->LoadURL(FPage);
    engine->PrintToPDF(FDir.filePath(u"nothing.pdf"_s));
    // No load starts; the print fails rather than leave the run waiting.
    QVERIFY(prints.wait());
    QVERIFY(!prints.first().at(0).toBool());
    QCOMPARE(loads.count(), 0);
    QVERIFY(!QFile::exists(FDir.filePath(u"nothing.pdf"_s)));
}

void TestEngineContract::printWritesAPdf_data() {
    engines();
}

void TestEngineContract::printWritesAPdf() {
    QFETCH(QString, kind);
    auto engine = makeEngine(kind);
    QWidget host;
    host.resize(400, 300);
    host.show();
    QVERIFY(engine->CreateBrowser(&host));
    QVERIFY(loadAndWait(*engine, FPage));
    QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
    const QString path = FDir.filePath(kind + u".pdf"_s);
    // The file is written through the path given, over what stands there.
    QVERIFY(writeAll(path, "old content"));
    engine->SetPdfPrintOptions(false, true);
    engine->PrintToPDF(path);
    QCOMPARE(prints.count(), 0);
    QVERIFY(prints.wait());
    QVERIFY(prints.first().at(0).toBool());
    QCOMPARE(prints.first().at(1).toString(), QString());
    QVERIFY(readAll(path).startsWith("%PDF-"));
}

void TestEngineContract::bothChromiumBinariesDrawAlike_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("screenshot") << u"screenshot"_s;
    QTest::newRow("pdf") << u"pdf"_s;
}

// The headless shell draws what Chromium draws, pixel for pixel: a page of
// text, colours, a gradient and today's CSS, as a screenshot and as a PDF.
void TestEngineContract::bothChromiumBinariesDrawAlike() {
    QFETCH(QString, format);
    if (!shell)
        QSKIP("chromium-headless-shell is not installed");
    const QString page = FDir.filePath(u"alike.html"_s);
    QVERIFY(writeAll(page,
                     "<html><head><title>Alike</title><style>"
                     "body { font: 16px sans-serif; margin: 20px; }"
                     ".box { background: linear-gradient(90deg, oklch(0.7 0.2 30), #0055ff); height: 80px; }"
                     ".card:has(p) { border: 4px solid rgb(20 160 60); padding: 8px; }"
                     "</style></head><body><h1>Drawn alike</h1><div class='box'></div>"
                     "<div class='card'><p>A paragraph of text that wraps across the width of the page "
                     "to show the same glyphs in the same places.</p></div></body></html>"));
    QList<QImage> drawn;
    for (const QString &kind : {u"chromium"_s, u"shell"_s}) {
        auto engine = makeEngine(kind);
        QWidget host;
        host.resize(640, 480);
        host.show();
        QVERIFY(engine->CreateBrowser(&host));
        QVERIFY(loadAndWait(*engine, page));
        if (format == u"pdf"_s) {
            QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
            const QString path = FDir.filePath(u"alike-"_s + kind + u".pdf"_s);
            engine->SetPdfPrintOptions(false, true);
            engine->PrintToPDF(path);
            QVERIFY(prints.wait(60000));
            QVERIFY(prints.first().at(0).toBool());
            QPdfDocument pdf;
            QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
            QCOMPARE(pdf.pagePointSize(0), QSizeF(612, 792));
            drawn.append(pdf.render(0, QSize(612, 792)));
        } else {
            bool answered = false;
            QByteArray png;
            engine->CaptureScreenshot({}, [&](bool ok, const QByteArray &picture, const QString &error) {
                QVERIFY2(ok, qPrintable(error));
                png = picture;
                answered = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
            drawn.append(QImage::fromData(png));
        }
    }
    QVERIFY(!drawn.at(0).isNull());
    QCOMPARE(drawn.at(0).size(), drawn.at(1).size());
    QCOMPARE(drawn.at(0).convertToFormat(QImage::Format_RGB32),
             drawn.at(1).convertToFormat(QImage::Format_RGB32));
}

void TestEngineContract::closeReportsCloseThenBeforeClose_data() {
    engines();
}

void TestEngineContract::closeReportsCloseThenBeforeClose() {
    QFETCH(QString, kind);
    auto engine = makeEngine(kind);
    auto *host = new QWidget;
    host->show();
    QVERIFY(engine->CreateBrowser(host));
    const int id = engine->BrowserId();
    QStringList order;
    connect(
        engine.get(), &TBrowserEngine::Close, this,
        [&](int browserId, TCloseBrowserAction *action) {
            order.append(u"Close %1"_s.arg(browserId));
            *action = TCloseBrowserAction::Delay;
            host->deleteLater();
        },
        Qt::DirectConnection);
    QSignalSpy beforeClose(engine.get(), &TBrowserEngine::BeforeClose);
    connect(engine.get(), &TBrowserEngine::BeforeClose, this,
            [&](int browserId) { order.append(u"BeforeClose %1"_s.arg(browserId)); });
    engine->CloseAllBrowsers();
    QVERIFY(beforeClose.wait());
    QCOMPARE(order, (QStringList{u"Close %1"_s.arg(id), u"BeforeClose %1"_s.arg(id)}));
    QCOMPARE(engine->BrowserId(), 0);
}

void TestEngineContract::printsOneAtATime_data() {
    engines();
}

void TestEngineContract::printsOneAtATime() {
    QFETCH(QString, kind);
    QWidget host;
    auto engine = loadedEngine(kind, &host);
    QVERIFY(engine);
    QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
    const QString first = FDir.filePath(kind + u"-first.pdf"_s);
    const QString second = FDir.filePath(kind + u"-second.pdf"_s);
    engine->PrintToPDF(first);
    // Asked while the first is outstanding: it fails, the first goes on.
    engine->PrintToPDF(second);
    QTRY_COMPARE_WITH_TIMEOUT(prints.count(), 2, 60000);
    QList<bool> results{prints.at(0).at(0).toBool(), prints.at(1).at(0).toBool()};
    std::sort(results.begin(), results.end());
    QCOMPARE(results, (QList<bool>{false, true}));
    QVERIFY(readAll(first).startsWith("%PDF-"));
    QVERIFY(!readAll(second).startsWith("%PDF-"));
}

void TestEngineContract::renewWaitsForThePrint_data() {
    engines();
}

void TestEngineContract::renewWaitsForThePrint() {
    QFETCH(QString, kind);
    QWidget host;
    auto engine = loadedEngine(kind, &host);
    QVERIFY(engine);
    QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
    const QString path = FDir.filePath(kind + u"-renewed.pdf"_s);
    engine->PrintToPDF(path);
    // Nothing happens while a print is outstanding: the page stays until it has printed.
    engine->RenewPage();
    QVERIFY(prints.wait(60000));
    QVERIFY2(prints.first().at(0).toBool(), qPrintable(prints.first().at(1).toString()));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    QVERIFY(pdf.pageCount() >= 1);
}

void TestEngineContract::askedWithoutABrowserAnswersWhyNot_data() {
    engines();
}

void TestEngineContract::askedWithoutABrowserAnswersWhyNot() {
    QFETCH(QString, kind);
    auto engine = makeEngine(kind);
    QStringList answers;
    const auto reason = [](const QString &error) { return error.isEmpty() ? u"no reason"_s : u"reason"_s; };
    engine->GetSource([&](const QString &source, const QString &error) {
        answers.append(u"source:"_s + source + u'|' + reason(error));
    });
    engine->CaptureScreenshot({}, [&](bool ok, const QByteArray &png, const QString &error) {
        answers.append(u"picture:"_s + (ok ? u"ok"_s : u"failed"_s) + u'|' + QString::number(png.size()) +
                       u'|' + reason(error));
    });
    engine->MeasurePage([&](const QSize &size, const QString &error) {
        answers.append(u"size:"_s + QString::number(size.width()) + u'|' + reason(error));
    });
    // Answered later, never inside the call.
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE(answers.size(), 3);
    answers.sort();
    QCOMPARE(answers, (QStringList{u"picture:failed|0|reason"_s, u"size:-1|reason"_s, u"source:|reason"_s}));
}

void TestEngineContract::servedPdfIsHandedOver_data() {
    realEngines();
}

void TestEngineContract::servedPdfIsHandedOver() {
    QFETCH(QString, kind);
    TLoopbackServer server;
    QVERIFY(server.listen());
    QByteArray document;
    {
        QBuffer buffer(&document);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, u"served"_s);
    }
    server.setPage("/doc", document, "Content-Type: application/pdf\r\n");
    QWidget host;
    auto engine = loadedEngine(kind, &host);
    QVERIFY(engine);
    engine->SetUnattended(true);
    QStringList offered;
    connect(
        engine.get(), &TBrowserEngine::PageIsFile, this,
        [&offered](const QString &mimeType, const QString &, TServedFile *answer) {
            offered.append(mimeType);
            *answer = TServedFile::Take;
        },
        Qt::DirectConnection);
    QByteArray handed;
    QString handedError;
    bool ready = false;
    connect(engine.get(), &TBrowserEngine::ServedFileReady, this,
            [&](const QString &path, const QString &error) {
                // The file is there while the handlers run.
                handed = readAll(path);
                handedError = error;
                ready = true;
            });
    QSignalSpy failures(engine.get(), &TBrowserEngine::LoadFailed);
    engine->LoadURL(server.url(u"/doc"_s));
    QTRY_VERIFY_WITH_TIMEOUT(ready, 60000);
    QCOMPARE(offered, QStringList{u"application/pdf"_s});
    QCOMPARE(handedError, QString());
    QCOMPARE(handed, document);
    QCOMPARE(failures.count(), 0);
}

void TestEngineContract::crashedPageAnswersWhatWasAsked_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("printing");
    // Qt WebEngine 6.4 ends the whole process (a trap inside its own code)
    // when a renderer goes while a print of its page is outstanding: no
    // caller can answer that, so its row asks for the source alone.
    QTest::newRow("real") << u"real"_s << false;
    QTest::newRow("chromium") << u"chromium"_s << true;
    if (!shellExecutable().isEmpty())
        QTest::newRow("shell") << u"shell"_s << true;
}

void TestEngineContract::crashedPageAnswersWhatWasAsked() {
    QFETCH(QString, kind);
    QFETCH(bool, printing);
    // A page that never yields once loaded: nothing asked of it can be answered by it.
    const QString busy = FDir.filePath(u"busy.html"_s);
    QVERIFY(writeAll(busy, "<title>Loaded</title><p>busy<script>setTimeout(() => { document.title = 'Busy';"
                           " for (;;) {} }, 50)</script>"));
    QWidget host;
    auto engine = makeEngine(kind);
    host.resize(400, 300);
    host.show();
    QVERIFY(engine->CreateBrowser(&host));
    QSignalSpy titles(engine.get(), &TBrowserEngine::TitleChange);
    QVERIFY(loadAndWait(*engine, busy));
    // The embedded engine tells of the title as the page sets it, right
    // before it stops answering; the system's Chromium is asked, and a
    // question it leaves unanswered waits as long as the page is busy.
    if (kind == u"real"_s)
        QTRY_VERIFY(!titles.isEmpty() && titles.last().at(0).toString() == u"Busy"_s);
    QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
    QSignalSpy gone(engine.get(), &TBrowserEngine::RenderProcessGone);
    QString sourceError;
    bool sourceAnswered = false;
    if (printing)
        engine->PrintToPDF(FDir.filePath(kind + u"-crashed.pdf"_s));
    engine->GetSource([&](const QString &, const QString &error) {
        sourceError = error;
        sourceAnswered = true;
    });
    QString pictureError;
    bool pictureAnswered = false;
    engine->CaptureScreenshot({}, [&](bool ok, const QByteArray &, const QString &error) {
        pictureError = ok ? u"taken"_s : error;
        pictureAnswered = true;
    });
    // The renderers of this engine's pages end as a crashed one does.
    QList<qint64> others;
    qint64 root = qint64(::getpid());
    if (kind == u"real"_s)
        others = {chromium->pid(), shell ? shell->pid() : 0};
    else
        root = (kind == u"chromium"_s ? chromium : shell)->pid();
    const QList<qint64> renderers = RenderersUnder(root, others);
    QVERIFY(!renderers.isEmpty());
    for (const qint64 renderer : renderers)
        ::kill(pid_t(renderer), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(gone.count() >= 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(prints.count() == int(printing) && sourceAnswered && pictureAnswered, 60000);
    if (printing) {
        QVERIFY(!prints.first().at(0).toBool());
        QVERIFY(!prints.first().at(1).toString().isEmpty());
    }
    QVERIFY(!sourceError.isEmpty());
    QVERIFY(!pictureError.isEmpty() && pictureError != u"taken"_s);
    // And the engine goes on: the next load gets a page of its own.
    QVERIFY(loadAndWait(*engine, FPage));
}

int main(int argc, char **argv) {
    return RunEngineTest<TestEngineContract>(argc, argv);
}
void TestEngineContract::flexAndGridBreakBetweenLines_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<bool>("landscape");
    const QList<QPair<const char *, QByteArray>> kinds = {
        {"column flex", "display: flex; flex-direction: column"},
        {"wrapping flex row", "display: flex; flex-wrap: wrap"},
        {"grid of many rows", "display: grid; grid-template-columns: 1fr"},
        {"row flex with one tall item", "display: flex"},
    };
    // The engines that draw: the embedded one with its print layout script,
    // the system's Chromium without one.
    for (const char *kind : {"real", "chromium"}) {
        for (const auto &[name, style] : kinds) {
            QTest::addRow("%s, %s, portrait", kind, name) << QString::fromLatin1(kind) << style << false;
            QTest::addRow("%s, %s, landscape", kind, name) << QString::fromLatin1(kind) << style << true;
        }
    }
}

// Every line of text of a flex or grid container over several pages lies on
// one page: none is cut at the printable area's top or bottom edge. The page
// shows and gives its source as it was.
void TestEngineContract::flexAndGridBreakBetweenLines() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, container);
    QFETCH(bool, landscape);
    QByteArray items;
    for (int i = 0; i < 60; ++i)
        items += "<div style='width: 100%'><p>Item " + QByteArray::number(i) +
                 ": a paragraph long enough to wrap onto a second line at the width of a printed page, "
                 "so that a page edge falls inside a paragraph as often as between two.</p></div>";
    // A row flex holds all of them in one item, as a page's main column.
    if (!container.contains("wrap") && !container.contains("column") && !container.contains("grid"))
        items = "<div>" + items + "</div>";
    const QString page = FDir.filePath(u"flex-%1.html"_s.arg(qHash(container)));
    QVERIFY(writeAll(page, "<html><head><title>Layout</title></head><body><div style='" + container + "'>" +
                               items + "</div></body></html>"));
    auto engine = makeEngine(kind);
    QWidget host;
    host.resize(800, 600);
    host.show();
    QVERIFY(engine->CreateBrowser(&host));
    QSignalSpy titles(engine.get(), &TBrowserEngine::TitleChange);
    QVERIFY(loadAndWait(*engine, page));
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), u"Layout"_s);
    const QString pdfPath = FDir.filePath(u"%1-%2-%3.pdf"_s.arg(kind).arg(qHash(container)).arg(landscape));
    QSignalSpy prints(engine.get(), &TBrowserEngine::PdfPrintFinished);
    engine->SetPdfPrintOptions(landscape, true);
    engine->PrintToPDF(pdfPath);
    QVERIFY(prints.wait(60000));
    QVERIFY(prints.first().at(0).toBool());
    QPdfDocument pdf;
    QCOMPARE(pdf.load(pdfPath), QPdfDocument::Error::None);
    QVERIFY(pdf.pageCount() > 2);
    QCOMPARE(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), u"Layout"_s);
    constexpr qreal kMargin = 0.4 * 72;
    int lines = 0;
    for (int n = 0; n < pdf.pageCount(); ++n) {
        const qreal height = pdf.pagePointSize(n).height();
        for (const QPolygonF &line : pdf.getAllText(n).bounds()) {
            const QRectF box = line.boundingRect();
            ++lines;
            for (const qreal edge : {kMargin, height - kMargin})
                QVERIFY2(!(box.top() < edge - 1 && box.bottom() > edge + 1),
                         qPrintable(u"page %1: a line from %2 to %3 crosses the edge at %4"_s.arg(n + 1)
                                        .arg(box.top())
                                        .arg(box.bottom())
                                        .arg(edge)));
        }
    }
    QVERIFY(lines > 60);
    QString source;
    engine->GetSource([&source](const QString &html, const QString &) { source = html; });
    QTRY_VERIFY(!source.isEmpty());
    QVERIFY2(!source.contains(u"glintpage"_s), qPrintable(source.left(400)));
}

// An engine that can see what its pages receive records every answer, body
// and all, while it has a recorder, and nothing once it has none; one that
// cannot says why, at once.
void TestEngineContract::recordsWhatItLoadsOrSaysWhyNot_data() {
    engines();
}

void TestEngineContract::recordsWhatItLoadsOrSaysWhyNot() {
    QFETCH(QString, kind);
    TLoopbackServer server;
    QVERIFY(server.listen());
    const QByteArray page = "<html><head><title>Kept</title></head><body><p>kept page</p></body></html>";
    server.setPage("/kept", page);
    server.setPage("/after", "<html><head><title>After</title></head><body>after</body></html>");
    auto engine = makeEngine(kind);
    QWidget host;
    host.resize(400, 300);
    host.show();
    QSignalSpy created(engine.get(), &TBrowserEngine::AfterCreated);
    QVERIFY(engine->CreateBrowser(&host));
    QVERIFY(created.wait(60000));
    TKeepingRecorder recorder;
    const QString refused = engine->SetRecorder(&recorder);
    const bool sees = kind == u"chromium"_s || kind == u"shell"_s;
    QCOMPARE(refused.isEmpty(), sees);
    if (!sees) {
        QVERIFY(loadAndWait(*engine, server.url(u"/kept"_s)));
        QVERIFY(recorder.kept.isEmpty());
        return;
    }
    QVERIFY(loadAndWait(*engine, server.url(u"/kept"_s)));
    const auto found = std::find_if(recorder.kept.cbegin(), recorder.kept.cend(),
                                    [&](const TKeptExchange &e) { return e.url == server.url(u"/kept"_s); });
    QVERIFY(found != recorder.kept.cend());
    QCOMPARE(found->status, 200);
    QCOMPARE(found->body, page);
    QVERIFY(found->closed);
    QCOMPARE(engine->SetRecorder(nullptr), QString());
    const qsizetype before = recorder.kept.size();
    QVERIFY(loadAndWait(*engine, server.url(u"/after"_s)));
    QCOMPARE(recorder.kept.size(), before);
}

#include "tst_enginecontract.moc"
