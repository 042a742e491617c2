// The engine over real Qt WebEngine pages, from files and from a loopback
// server, with PDFs read back through QtPdf.

#include "capture/pagescripts.h"
#include "capture/temppdf.h"
#include "engine/profilecookies.h"
#include "engine/twebenginebrowser.h"
#include "enginetestmain.h"
#include "raster/rasteriser.h"
#include "testfiles.h"
#include "tloopbackserver.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Served as /red.html and also written to disk, so other tests depend on its exact title, its
// heading markup and its colour. The red is on html as well as body and there is no margin, so the
// colour does not stop at the end of the short text.
const QByteArray kRedPage = "<html><head><title>Red Page</title><style>html,body{background:#ff0000;margin:0}"
                            "</style></head><body><h1>Red</h1></body></html>";

// One browser in a host widget, as the main window has it.
struct TBrowser {
    // Declared first so that it outlives the engine placed in it. The spies come after the engine
    // they watch and are destroyed before it.
    QWidget host;
    TWebEngineBrowser engine{QString()};
    QSignalSpy loads{&engine, &TBrowserEngine::LoadingStateChange};
    QSignalSpy titles{&engine, &TBrowserEngine::TitleChange};
    QSignalSpy prints{&engine, &TBrowserEngine::PdfPrintFinished};

    TBrowser() {
        // The spies are already connected here, as member initialisers run before this body, so
        // signals sent while the browser is being created are recorded too.
        host.resize(800, 600);
        host.show();
        engine.CreateBrowser(&host);
    }
    // Loads and waits for the end of the load; the title reported last.
    QString load(const QString &address) {
        // Cleared before the load starts, or the finish of an earlier load would end the wait
        // below at once.
        loads.clear();
        engine.LoadURL(address);
        // The signal's first argument is true while loading and false at the end. Looking at the
        // last entry means a start alone does not satisfy the wait, but a start followed by a
        // finish does. The marker text on time-out keeps an unfinished load distinct from a page
        // without a title.
        if (!waitUntil(loads, [&] { return !loads.isEmpty() && !loads.last().at(0).toBool(); }))
            return u"<no finished load>"_s;
        // A page without a title reports none: the wait ends at its time-out.
        [[maybe_unused]] const bool titled = waitUntil(
            titles, [&] { return !titles.isEmpty(); }, 2000);
        return titles.isEmpty() ? QString() : titles.last().at(0).toString();
    }
    // The options are set before PrintToPDF(), which takes only the path. False means either that
    // no result came in time or that the engine reported failure. The && also keeps first() from
    // being called on an empty list.
    bool print(const QString &path, bool landscape, bool background) {
        prints.clear();
        engine.SetPdfPrintOptions(landscape, background);
        engine.PrintToPDF(path);
        return waitUntil(prints, [&] { return !prints.isEmpty(); }) && prints.first().at(0).toBool();
    }
};

} // namespace

// A slot with a _data twin runs once for each row. The directory and the server are shared by the
// whole run, so tests that write into the directory use a file name of their own for each row.
class TestWebEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loadsEveryKindOfAddress_data();
    void loadsEveryKindOfAddress();
    void failedLoadStillFinishes();
    void printsPdfInTheChosenOrientation_data();
    void printsPdfInTheChosenOrientation();
    void textKeepsClearOfTheMargins_data();
    void textKeepsClearOfTheMargins();
    void printBackgroundOption_data();
    void printBackgroundOption();
    void unwritablePdfReportsFailure();
    void intermediatePdfStaysLockedWhilePrinted();
    void scriptsAndSource();
    void closeWaitsForTheHost();
    void pageScriptsClickAndScroll();
    void closeWaitsForAnOutstandingPrint();
    void closeWithADialogOpenIsClean();
    void keptLoginsReadBack_data();
    void keptLoginsReadBack();
    void halfWrittenKeptLoginsAreNotTaken();
    void loginsAreKeptBesideTheProfile_data();
    void loginsAreKeptBesideTheProfile();

private:
    QTemporaryDir FDir;
    TLoopbackServer FServer;
};

// Qt Test runs this once before the other slots and runs none of them if it fails, so they can
// rely on the server listening and on these pages being there.
void TestWebEngine::initTestCase() {
    QVERIFY(FDir.isValid());
    QVERIFY(FServer.listen());
    FServer.setPage("/red.html", kRedPage);
    // The link stands before the button as a decoy: clicking the wrong element gives the title
    // "wrong link". The scroll handler sets its title only when the view's lower edge reaches the
    // end of the page. With a scroll height of 6000 and a view 600 high, that is from scrollY 5400
    // on.
    FServer.setPage("/scripts.html", "<html><head><title>Scripts</title></head><body style='height:6000px'>"
                                     "<a href='#' onclick=\"document.title='wrong link'\">Read</a>"
                                     "<button onclick=\"document.title='clicked'\">Say \"hi\" \\o/</button>"
                                     "<div id='end' style='position:absolute;top:5900px'>end</div>"
                                     "<script>window.addEventListener('scroll', function() {"
                                     " if (window.innerHeight + window.scrollY >= document.body.scrollHeight)"
                                     " document.title = 'bottom reached'; });</script></body></html>");
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the "be" of "ber" would be read as two more. The two bytes are the UTF-8 form of Ü.
    FServer.setPage("/utf8.html", "<html><head><meta charset=utf-8><title>\xC3\x9C"
                                  "ber 中文</title></head></html>");
    QVERIFY(writeAll(FDir.filePath(u"red.html"_s), kRedPage));
    QByteArray edge = "<html><head><title>Edge</title><style>html,body{margin:0;padding:0}"
                      "p{margin:0;font:14px sans-serif}</style></head><body>";
    // Enough lines to need several sheets: 150 paragraphs of 14px type take over 2000px, while an
    // 11 inch sheet is 1056px high at 96 to the inch. The run of W has no place to break, so it
    // presses towards the right edge.
    for (int i = 0; i < 150; ++i)
        edge += "<p>Line " + QByteArray::number(i) + " " + QByteArray(60, 'W') + "</p>";
    FServer.setPage("/edge.html", edge + "</body></html>");
    // The alert opens from a script in the body, so the dialog is up while the page is still being
    // loaded.
    FServer.setPage("/alert.html", "<html><head><title>Alert</title></head><body>"
                                   "<script>alert('are you there?');</script></body></html>");
}

void TestWebEngine::loadsEveryKindOfAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("absolute path") << FDir.filePath(u"red.html"_s) << u"Red Page"_s;
    QTest::newRow("file URL") << QUrl::fromLocalFile(FDir.filePath(u"red.html"_s)).toString()
                              << u"Red Page"_s;
    // Resolves only because the test makes the shared directory the current one before it loads.
    QTest::newRow("relative path") << u"red.html"_s << u"Red Page"_s;
    QTest::newRow("loopback http") << FServer.url(u"/red.html"_s) << u"Red Page"_s;
    QTest::newRow("non-Latin title") << FServer.url(u"/utf8.html"_s) << u"Über 中文"_s;
}

void TestWebEngine::loadsEveryKindOfAddress() {
    QFETCH(QString, address);
    QFETCH(QString, title);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(FDir.path());
    TBrowser browser;
    const QString shown = browser.load(address);
    // Put back before any check, because a failing QCOMPARE returns from the function at once and
    // would leave the later tests in the wrong directory.
    QDir::setCurrent(previous);
    QCOMPARE(shown, title);
    // The first entry since load() cleared the list must be a start. The list cannot be empty
    // here, as load() returns a title only after it has seen a finish.
    QVERIFY(browser.loads.first().at(0).toBool());
}

void TestWebEngine::failedLoadStillFinishes() {
    TBrowser browser;
    // A port nothing listens on: the engine shows its error page and the load ends.
    QTcpServer closed;
    // Listening without a port number makes the system pick a free one. Once closed, that port
    // refuses connections, which is a quicker failure than an address that never answers.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QVERIFY(browser.load(u"http://127.0.0.1:%1/"_s.arg(port)) != u"<no finished load>"_s);
    // An empty address must end its load as well. Neither check looks at the title, only at
    // whether the load came to an end.
    QVERIFY(browser.load(QString()) != u"<no finished load>"_s);
}

void TestWebEngine::printsPdfInTheChosenOrientation_data() {
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

void TestWebEngine::printsPdfInTheChosenOrientation() {
    QFETCH(bool, landscape);
    TBrowser browser;
    QCOMPARE(browser.load(FServer.url(u"/red.html"_s)), u"Red Page"_s);
    const QString path = FDir.filePath(landscape ? u"landscape.pdf"_s : u"portrait.pdf"_s);
    QVERIFY(browser.print(path, landscape, true));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), 1);
    const QSizeF size = pdf.pagePointSize(0);
    // US Letter, the engine's default paper.
    const QSizeF letter = landscape ? QSizeF(792, 612) : QSizeF(612, 792);
    // Page sizes are in points, 72 to the inch, so 8.5 by 11 inches is 612 by 792. A difference
    // below one point is allowed for rounding.
    QVERIFY2(qAbs(size.width() - letter.width()) < 1 && qAbs(size.height() - letter.height()) < 1,
             qPrintable(u"%1 x %2"_s.arg(size.width()).arg(size.height())));
    // A saved page gets the permissions the user's umask gives.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can only be read by setting it, hence the two calls above: one sets 0 and yields
    // the old value, the other restores it. With a mask of 022 both read bits are expected; with
    // 077 neither is. A file left readable by its owner alone would fail under 022.
    QCOMPARE(
        QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
        QFileDevice::Permissions((mask & 040 ? 0 : QFile::ReadGroup) | (mask & 04 ? 0 : QFile::ReadOther)));
}

void TestWebEngine::textKeepsClearOfTheMargins_data() {
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

void TestWebEngine::textKeepsClearOfTheMargins() {
    QFETCH(bool, landscape);
    TBrowser browser;
    // Text pressed against the page's left and top edges, over several pages.
    QCOMPARE(browser.load(FServer.url(u"/edge.html"_s)), u"Edge"_s);
    const QString path = FDir.filePath(landscape ? u"edge-landscape.pdf"_s : u"edge-portrait.pdf"_s);
    QVERIFY(browser.print(path, landscape, true));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    QVERIFY(pdf.pageCount() > 1);
    // 0.4 inch is 28.8 points. With the half point of tolerance, text on a portrait sheet 612
    // points wide must lie between 28.3 and 583.7.
    constexpr qreal kMargin = 0.4 * 72;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        // The rectangle is in points from the page's top left corner, the same unit as the paper
        // size, so the two can be compared directly.
        const QRectF text = pdf.getAllText(page).boundingRectangle();
        const QSizeF paper = pdf.pagePointSize(page);
        // Checked first, since a page without text gives an empty rectangle that says nothing
        // about margins.
        QVERIFY2(!text.isEmpty(), qPrintable(u"page %1 holds no text"_s.arg(page + 1)));
        QVERIFY2(text.left() >= kMargin - 0.5 && text.top() >= kMargin - 0.5 &&
                     text.right() <= paper.width() - kMargin + 0.5,
                 qPrintable(u"page %1: text at %2,%3 to %4"_s.arg(page + 1)
                                .arg(text.left())
                                .arg(text.top())
                                .arg(text.right())));
    }
    // Page images follow the paper: one pixel per point.
    TRasteriser rasteriser(&pdf);
    // Connected before start(), so a quick finish cannot be missed. The rasteriser works on the
    // document by pointer and is declared after it, so it is gone before the document is.
    QSignalSpy done(&rasteriser, &TRasteriser::finished);
    rasteriser.start(path, FDir.filePath(landscape ? u"edge-l"_s : u"edge-p"_s), [] { return u"PNG"_s; });
    QVERIFY(done.wait());
    // The second argument of start() is a prefix: the page number in six digits and the format's
    // extension are added to it. The size equals the paper in points, so a rotated or scaled image
    // fails.
    QCOMPARE(QImage(FDir.filePath(landscape ? u"edge-l-000001.png"_s : u"edge-p-000001.png"_s)).size(),
             landscape ? QSize(792, 612) : QSize(612, 792));
}

void TestWebEngine::printBackgroundOption_data() {
    QTest::addColumn<bool>("background");
    QTest::newRow("with background") << true;
    QTest::newRow("without background") << false;
}

void TestWebEngine::printBackgroundOption() {
    QFETCH(bool, background);
    TBrowser browser;
    QCOMPARE(browser.load(FServer.url(u"/red.html"_s)), u"Red Page"_s);
    const QString path = FDir.filePath(background ? u"bg-on.pdf"_s : u"bg-off.pdf"_s);
    QVERIFY(browser.print(path, false, background));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    // The sample point is (59, 158) in this small picture. One pixel is about 4.7 points, so ten
    // pixels above the foot is about 47 points: inside the 28.8 point margin and far below the
    // heading, where only the background can give colour.
    const QImage page = pdf.render(0, QSize(119, 168));
    const QColor corner = page.pixelColor(page.width() / 2, page.height() - 10);
    // Red is high on a red sheet and on a white one alike, so the other channels decide: low green
    // proves the background was printed, and high green and blue prove it was left out.
    if (background)
        QVERIFY2(corner.red() > 200 && corner.green() < 60, qPrintable(corner.name()));
    else
        QVERIFY2(corner.red() > 200 && corner.green() > 200 && corner.blue() > 200,
                 qPrintable(corner.name()));
}

void TestWebEngine::unwritablePdfReportsFailure() {
    TBrowser browser;
    QCOMPARE(browser.load(FServer.url(u"/red.html"_s)), u"Red Page"_s);
    // The folder is never created, so the file cannot be opened. The failure has to come back
    // through the finished signal, and the next check makes sure that nothing was put at that
    // path.
    QVERIFY(!browser.print(FDir.filePath(u"missing-folder/x.pdf"_s), false, true));
    QVERIFY(!QFile::exists(FDir.filePath(u"missing-folder/x.pdf"_s)));
}

void TestWebEngine::intermediatePdfStaysLockedWhilePrinted() {
    TBrowser browser;
    QCOMPARE(browser.load(FServer.url(u"/red.html"_s)), u"Red Page"_s);
    QTemporaryDir data;
    TTempPdf temp;
    // The path returned names a file that temp holds locked until remove(). The print is then sent
    // to that existing file.
    const QString path = temp.acquire(data.path() + u'/');
    QVERIFY(browser.print(path, false, true));
    QVERIFY(QFileInfo(path).size() > 0);
    // The engine wrote into the locked file itself, not a new one in its place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // A flock lock belongs to the open file, not to the process, so this second descriptor is
    // refused although the holder is in the same process. Had the engine renamed a new file over
    // the path, that file would carry no lock and the call would succeed. LOCK_NB makes it return
    // at once instead of blocking.
    QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) != 0);
    temp.remove();
    // The same descriptor gets the lock now, which shows that remove() released it. The descriptor
    // stays usable even when the file's name is gone.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

void TestWebEngine::scriptsAndSource() {
    TBrowser browser;
    QCOMPARE(browser.load(FServer.url(u"/red.html"_s)), u"Red Page"_s);
    // The load has already reported "Red Page", which would satisfy the wait below before the
    // script has run.
    browser.titles.clear();
    browser.engine.ExecuteJavaScript(u"document.title = 'Changed by script';"_s);
    QVERIFY(waitUntil(browser.titles, [&] { return !browser.titles.isEmpty(); }));
    QCOMPARE(browser.titles.last().at(0).toString(), u"Changed by script"_s);
    QString source;
    browser.engine.GetSource([&source](const QString &html, const QString &) { source = html; });
    // The source arrives later through the callback, so the event loop has to run until the string
    // is filled.
    QTRY_VERIFY(!source.isEmpty());
    QVERIFY2(source.contains(u"<h1>Red</h1>"_s), qPrintable(source));
}

void TestWebEngine::closeWaitsForTheHost() {
    // On the heap because the test destroys it midway, and that destruction is the event the
    // engine has to wait for.
    auto *host = new QWidget;
    host->show();
    TWebEngineBrowser engine{QString()};
    QSignalSpy created(&engine, &TBrowserEngine::AfterCreated);
    QSignalSpy beforeClose(&engine, &TBrowserEngine::BeforeClose);
    QVERIFY(engine.CreateBrowser(host));
    QVERIFY(created.wait());
    const int id = engine.BrowserId();
    // An id of 0 stands for no browser: it must differ from 0 once created and be 0 again after
    // the close.
    QVERIFY(id != 0);
    QList<int> asked;
    connect(
        &engine, &TBrowserEngine::Close, this,
        [&](int browserId, TCloseBrowserAction *action) {
            // The answer goes back through the pointer, so the connection must be direct: a queued
            // handler would write it after CloseAllBrowsers() had gone on.
            asked.append(browserId);
            *action = TCloseBrowserAction::Delay;
        },
        Qt::DirectConnection);
    engine.CloseAllBrowsers();
    // Compared straight after the call, with no event loop between, so the question must have been
    // asked during the call and exactly once.
    QCOMPARE(asked, QList<int>{id});
    // Runs the event loop for a while, so that a close which ignored the delay has time to show
    // itself.
    QTest::qWait(200);
    // Delayed: nothing closes until the host is gone.
    QCOMPARE(beforeClose.count(), 0);
    QCOMPARE(engine.BrowserId(), id);
    delete host;
    // wait() counts only a signal that arrives from now on, so the close must complete through the
    // event loop and not inside the delete above.
    QVERIFY(beforeClose.wait());
    QCOMPARE(beforeClose.first().at(0).toInt(), id);
    QCOMPARE(engine.BrowserId(), 0);
}

// The close as the main window makes it: it delays, then destroys the host.
void closeLikeTheWindow(TWebEngineBrowser &engine, QWidget *host) {
    // The host is the context object, so the connection ends with it and the handler cannot run
    // with a dangling pointer.
    QObject::connect(
        &engine, &TBrowserEngine::Close, host,
        [host](int, TCloseBrowserAction *action) {
            *action = TCloseBrowserAction::Delay;
            // Deferred because the engine is still in the middle of emitting the signal and has
            // yet to act on the answer. A plain delete would destroy the host under it.
            host->deleteLater();
        },
        Qt::DirectConnection);
    engine.CloseAllBrowsers();
}

void TestWebEngine::closeWaitsForAnOutstandingPrint() {
    auto *host = new QWidget;
    host->resize(800, 600);
    host->show();
    TWebEngineBrowser engine{QString()};
    QSignalSpy loads(&engine, &TBrowserEngine::LoadingStateChange);
    QSignalSpy prints(&engine, &TBrowserEngine::PdfPrintFinished);
    QSignalSpy beforeClose(&engine, &TBrowserEngine::BeforeClose);
    QVERIFY(engine.CreateBrowser(host));
    engine.LoadURL(FServer.url(u"/red.html"_s));
    // The page must have loaded before it is printed. After that nothing waits between the print
    // and the close, which keeps the print outstanding when the close is asked for.
    QVERIFY(waitUntil(loads, [&] { return !loads.isEmpty() && !loads.last().at(0).toBool(); }));
    // Qt WebEngine stops the process when a page goes while its print is in
    // flight: the close waits for the print, then completes.
    engine.PrintToPDF(FDir.filePath(u"at-close.pdf"_s));
    closeLikeTheWindow(engine, host);
    // The time covers both the rest of the print and the close that follows it, well beyond the
    // default of five seconds.
    QVERIFY(beforeClose.wait(30000));
    // One result, and a successful one: the print ran to its end and was neither dropped nor cut
    // short by the close.
    QCOMPARE(prints.count(), 1);
    QVERIFY(prints.first().at(0).toBool());
    QVERIFY(!engine.HasAbandonedPages());
    QCOMPARE(engine.BrowserId(), 0);
}

void TestWebEngine::closeWithADialogOpenIsClean() {
    auto *host = new QWidget;
    host->resize(800, 600);
    host->show();
    TWebEngineBrowser engine{QString()};
    QSignalSpy beforeClose(&engine, &TBrowserEngine::BeforeClose);
    // Has to stay empty: a dialog taken down by the close must not be reported as one the user
    // answered.
    QSignalSpy answered(&engine, &TBrowserEngine::JavaScriptDialogAnswered);
    QVERIFY(engine.CreateBrowser(host));
    // The dialog runs its own modal loop: the close arrives from inside it, as
    // a signal or the window's close button would.
    QString shown;
    QTimer poll;
    poll.setInterval(20);
    // A timer still fires inside the dialog's modal loop, while the test function itself is held
    // in the wait for BeforeClose. It looks every 20 ms until a message box is the active modal
    // widget.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the close, or a further tick could find the box still open and start a
        // second close. The text is read first as well, since the close takes the box away.
        poll.stop();
        shown = box->text();
        closeLikeTheWindow(engine, host);
    });
    poll.start();
    engine.LoadURL(FServer.url(u"/alert.html"_s));
    // The end of the load is not waited for, because the alert holds up the page's script. The
    // only end expected here is that of the close.
    QVERIFY(beforeClose.wait(30000));
    QCOMPARE(shown, u"are you there?"_s);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(engine.BrowserId(), 0);
}

void TestWebEngine::pageScriptsClickAndScroll() {
    TBrowser browser;
    QCOMPARE(browser.load(FServer.url(u"/scripts.html"_s)), u"Scripts"_s);
    browser.titles.clear();
    // Quotes and a backslash in the search text are searched for as they are.
    browser.engine.ExecuteJavaScript(AutoClickScript(u"Say \"hi\" \\o/"_s));
    // The first title to arrive ends the wait, and it must be the button's. The text as searched
    // for is Say "hi" \o/, with the C++ escapes resolved, the same as the button shows.
    QVERIFY(waitUntil(browser.titles, [&] { return !browser.titles.isEmpty(); }));
    QCOMPARE(browser.titles.last().at(0).toString(), u"clicked"_s);
    // Cleared again so that "clicked" cannot end the wait for the scroll. That wait gets ten
    // seconds, as the title changes only when the long page has reached its end.
    browser.titles.clear();
    browser.engine.ExecuteJavaScript(ScrollScript());
    QVERIFY(waitUntil(
        browser.titles, [&] { return !browser.titles.isEmpty(); }, 10000));
    QCOMPARE(browser.titles.last().at(0).toString(), u"bottom reached"_s);
}

void TestWebEngine::keptLoginsReadBack_data() {
    QTest::addColumn<QNetworkCookie>("cookie");
    QTest::addColumn<bool>("back");
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(3);
    // Builds a cookie with the common values and then lets the row change it. The row's function
    // runs last, so what it sets wins.
    const auto made = [&](const QString &domain, auto &&set) {
        // What a value can hold: anything but a semicolon or control character.
        QNetworkCookie cookie("name", "a value=with, \"signs\"");
        cookie.setDomain(domain);
        cookie.setPath(u"/path"_s);
        set(cookie);
        return cookie;
    };
    const auto nothing = [](QNetworkCookie &) {};
    QTest::newRow("the host's alone, an address") << made(u"127.0.0.1"_s, nothing) << true;
    QTest::newRow("the host's alone, a name") << made(u"shop.test"_s, nothing) << true;
    // The leading dot makes the cookie valid for subdomains too; without it the cookie is for that
    // one host. The dot must therefore survive being written and read.
    QTest::newRow("every subdomain's") << made(u".shop.test"_s, nothing) << true;
    QTest::newRow("lasting, secure, script-proof, strict")
        << made(u"shop.test"_s,
                [&](QNetworkCookie &cookie) {
                    cookie.setExpirationDate(later);
                    cookie.setSecure(true);
                    cookie.setHttpOnly(true);
                    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
                })
        << true;
    // Already five seconds past when the row is made, so it is out of date whenever the test reads
    // it. Such a cookie must be left out.
    QTest::newRow("expired") << made(u"shop.test"_s, [](QNetworkCookie &cookie) {
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-5));
    }) << false;
}

// What the program keeps of the logins it read back as they were, each
// attribute that decides where the cookie is sent included.
void TestWebEngine::keptLoginsReadBack() {
    QFETCH(QNetworkCookie, cookie);
    QFETCH(bool, back);
    QTemporaryDir folder;
    // A second cookie that must come back in every row. Without it, a read that lost everything
    // would look the same as one that rightly dropped the expired cookie.
    QNetworkCookie other("other", "1");
    other.setDomain(u"other.test"_s);
    other.setPath(u"/"_s);
    QCOMPARE(WriteKeptLogins(folder.path(), {cookie, other}), QString());
    QList<QNetworkCookie> read;
    QString error;
    // Starts as the wrong answer, so the check below passes only if the read sets it.
    bool kept = false;
    QVERIFY2(ReadProfileCookies(folder.path(), &read, &error, &kept), qPrintable(error));
    QVERIFY(kept);
    // The order written is the order read: the row's cookie first if it is returned, the other one
    // last in either case.
    QCOMPARE(read.size(), back ? 2 : 1);
    QCOMPARE(read.last().name(), QByteArray("other"));
    if (!back)
        return;
    const QNetworkCookie &again = read.first();
    QCOMPARE(again.name(), cookie.name());
    QCOMPARE(again.value(), cookie.value());
    QCOMPARE(again.domain(), cookie.domain());
    QCOMPARE(again.path(), cookie.path());
    QCOMPARE(again.isSessionCookie(), cookie.isSessionCookie());
    // Compared in whole seconds, because the expiry made from the current time carries
    // milliseconds that a stored copy need not keep.
    QCOMPARE(again.expirationDate().toSecsSinceEpoch(), cookie.expirationDate().toSecsSinceEpoch());
    QCOMPARE(again.isSecure(), cookie.isSecure());
    QCOMPARE(again.isHttpOnly(), cookie.isHttpOnly());
    QCOMPARE(again.sameSitePolicy(), cookie.sameSitePolicy());
}

// A copy cut off before its first line (a disk full as it was written, a
// crash) is not taken for "no logins": the engine's database counts then.
void TestWebEngine::halfWrittenKeptLoginsAreNotTaken() {
    QTemporaryDir folder;
    QVERIFY(writeAll(folder.filePath(u"Logins"_s), QByteArray()));
    // The list and the flag both start with wrong content. The read has to empty the one and reset
    // the other, and still return success, since an empty file is no error.
    QList<QNetworkCookie> read{QNetworkCookie("stale", "1")};
    QString error;
    bool kept = true;
    QVERIFY2(ReadProfileCookies(folder.path(), &read, &error, &kept), qPrintable(error));
    QVERIFY(!kept);
    QVERIFY(read.isEmpty());
}

void TestWebEngine::loginsAreKeptBesideTheProfile_data() {
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a new profile") << QByteArray() << true;
    // What it holds cannot be known: a copy without it would stand for the
    // present and take its logins away at the next start.
    QTest::newRow("a database that cannot be read") << QByteArray("not a database at all") << false;
}

// A login made in a profile kept on disk is kept by the program beside the
// engine's own database, once that database could be read.
void TestWebEngine::loginsAreKeptBesideTheProfile() {
    QFETCH(QByteArray, database);
    QFETCH(bool, kept);
    QTemporaryDir folder;
    // Put in place before the engine starts, so that it finds the file there as its own database.
    // The new profile's row leaves the folder empty.
    if (!database.isEmpty())
        QVERIFY(writeAll(folder.filePath(u"Cookies"_s), database));
    // The cookie has no expiry date, which makes it a session cookie. The header text brings its
    // own line end.
    FServer.setPage("/login", "<html><head><title>In</title></head><body>in</body></html>",
                    "Set-Cookie: session=7; Path=/\r\n");
    {
        // The inner scope destroys the engine before the files are looked at, so the checks see
        // what is left in the folder once it has closed.
        QWidget host;
        host.resize(400, 300);
        host.show();
        // The row's tag is part of the name, so the two rows do not share a profile name.
        TWebEngineBrowser engine(folder.path(), u"kept-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QSignalSpy loads(&engine, &TBrowserEngine::LoadingStateChange);
        QVERIFY(engine.CreateBrowser(&host));
        engine.LoadURL(FServer.url(u"/login"_s));
        QVERIFY(waitUntil(loads, [&] { return !loads.isEmpty() && !loads.last().at(0).toBool(); }));
        // The cookie is reported separately from the end of the load. Leaving the scope without
        // this wait could close the engine before it knew of the login.
        QTRY_VERIFY(!engine.Logins().isEmpty());
    }
    // Works in both directions: with an unreadable database the file must not exist at all, not
    // even empty.
    QCOMPARE(QFileInfo::exists(folder.filePath(u"Logins"_s)), kept);
    if (!kept)
        return;
    QList<QNetworkCookie> read;
    QString error;
    bool fromKept = false;
    QVERIFY2(ReadProfileCookies(folder.path(), &read, &error, &fromKept), qPrintable(error));
    // Shows that the login came from the program's own copy and not from the engine's database.
    QVERIFY(fromKept);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().name(), QByteArray("session"));
    QCOMPARE(read.first().value(), QByteArray("7"));
}

int main(int argc, char **argv) {
    return RunEngineTest<TestWebEngine>(argc, argv);
}
#include "tst_webengine.moc"
