#include "capture/tpagesaver.h"
#include "tfakeengine.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(TSaveKind)
Q_DECLARE_METATYPE(TSaveFailure::TStep)
Q_DECLARE_METATYPE(TPlacing)

namespace {

// A real PDF of pages pages, as a server would send it.
QByteArray pdfOf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(10, 10, 50, 50), Qt::red);
    }
    painter.end();
    return bytes;
}

QByteArray pngOf(const QColor &colour) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// What a save came to.
struct TOutcome {
    QStringList files;
    QString note;
    bool failed = false;
    TSaveFailure failure;
    QString unreadable;
};

struct TSaver {
    QTemporaryDir dir;
    TFakeEngine engine;
    QWidget host;
    TPageSaver saver;
    TOutcome outcome;
    int answers = 0;

    TSaver() {
        engine.CreateBrowser(&host);
        saver.useEngine(&engine);
        QObject::connect(&saver, &TPageSaver::saved, &saver,
                         [this](const QStringList &files, const QString &note) {
                             ++answers;
                             outcome.files = files;
                             outcome.note = note;
                         });
        QObject::connect(&saver, &TPageSaver::failed, &saver, [this](const TSaveFailure &failure) {
            ++answers;
            outcome.failed = true;
            outcome.failure = failure;
        });
        QObject::connect(&saver, &TPageSaver::unreadable, &saver,
                         [this](const QString &message, const QString &) {
                             ++answers;
                             outcome.unreadable = message;
                         });
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    TSaveRequest request(TSaveKind kind) const {
        TSaveRequest r;
        r.kind = kind;
        r.target = path(kind == TSaveKind::Pdf          ? u"page.pdf"_s
                        : kind == TSaveKind::Screenshot ? u"page.png"_s
                        : kind == TSaveKind::Source     ? u"page.html"_s
                                                        : u"page.mhtml"_s);
        r.imageStem = path(u"page"_s);
        r.imageFormat = [] { return u"PNG"_s; };
        return r;
    }
    // Everything in the folder, hidden files included.
    QStringList files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace

class TestPageSaver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesEveryFormat_data();
    void savesEveryFormat();
    void placingReplacesOrKeeps_data();
    void placingReplacesOrKeeps();
    void aWholePageTallerThanTheLimitIsCut();
    void cancelledPrintLeavesNothing();
    void aSecondSaveReplacesTheFirst();
};

void TestPageSaver::savesEveryFormat_data() {
    QTest::addColumn<TSaveKind>("kind");
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>(
        "breakIt"); // what goes wrong: "", "print", "picture", "source", "pdf", "folder"
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<TSaveFailure::TStep>("step");

    const auto ok = TSaveFailure::Engine; // unused where nothing fails
    QTest::newRow("PDF of the page") << TSaveKind::Pdf << false << QString() << QStringList{u"page.pdf"_s}
                                     << ok;
    QTest::newRow("PDF, print fails")
        << TSaveKind::Pdf << false << u"print"_s << QStringList() << TSaveFailure::Engine;
    QTest::newRow("PDF, no folder") << TSaveKind::Pdf << false << u"folder"_s << QStringList()
                                    << TSaveFailure::WorkFile;
    QTest::newRow("served PDF kept as it is")
        << TSaveKind::Pdf << true << QString() << QStringList{u"page.pdf"_s} << ok;
    QTest::newRow("served PDF, no folder")
        << TSaveKind::Pdf << true << u"folder"_s << QStringList() << TSaveFailure::WorkFile;
    QTest::newRow("page images of the page") << TSaveKind::PageImages << false << QString()
                                             << QStringList{u"page-000001.png"_s, u"page-000002.png"_s} << ok;
    QTest::newRow("page images, print fails")
        << TSaveKind::PageImages << false << u"print"_s << QStringList() << TSaveFailure::Engine;
    QTest::newRow("page images of a served PDF")
        << TSaveKind::PageImages << true << QString()
        << QStringList{u"page-000001.png"_s, u"page-000002.png"_s, u"page-000003.png"_s} << ok;
    QTest::newRow("page images of a served PDF that is none")
        << TSaveKind::PageImages << true << u"pdf"_s << QStringList() << ok;
    QTest::newRow("picture") << TSaveKind::Screenshot << false << QString() << QStringList{u"page.png"_s}
                             << ok;
    QTest::newRow("picture refused") << TSaveKind::Screenshot << false << u"picture"_s << QStringList()
                                     << TSaveFailure::Engine;
    QTest::newRow("picture empty") << TSaveKind::Screenshot << false << u"empty"_s << QStringList()
                                   << TSaveFailure::EmptyPicture;
    QTest::newRow("page source") << TSaveKind::Source << false << QString() << QStringList{u"page.html"_s}
                                 << ok;
    QTest::newRow("page source refused")
        << TSaveKind::Source << false << u"source"_s << QStringList() << TSaveFailure::Engine;
    QTest::newRow("archive") << TSaveKind::Archive << false << QString() << QStringList{u"page.mhtml"_s}
                             << ok;
    QTest::newRow("archive, no folder")
        << TSaveKind::Archive << false << u"folder"_s << QStringList() << TSaveFailure::WorkFile;
}

void TestPageSaver::savesEveryFormat() {
    QFETCH(TSaveKind, kind);
    QFETCH(bool, served);
    QFETCH(QString, breakIt);
    QFETCH(QStringList, expected);
    QFETCH(TSaveFailure::TStep, step);

    TSaver s;
    s.engine.pdfPages = 2;
    s.engine.printFails = breakIt == u"print"_s;
    s.engine.screenshotOk = breakIt != u"picture"_s;
    s.engine.screenshotError = u"Unable to capture screenshot"_s;
    s.engine.screenshotPng = breakIt == u"empty"_s ? QByteArray() : pngOf(Qt::green);
    s.engine.sourceError = breakIt == u"source"_s ? u"there is no browser"_s : QString();
    TSaveRequest request = s.request(kind);
    if (breakIt == u"folder"_s)
        request.target = s.path(u"missing/page.pdf"_s);
    const QByteArray pdf = breakIt == u"pdf"_s ? "%PDF-1.4 broken"_ba : pdfOf(3);
    if (served)
        s.saver.saveServedPdf(request, pdf);
    else
        s.saver.save(request);
    QTRY_COMPARE_WITH_TIMEOUT(s.answers, 1, 30000);
    QVERIFY(!s.saver.busy());

    // Nothing but the files the save reports is in the folder: no part file,
    // nothing half-written.
    QStringList reported;
    for (const QString &file : std::as_const(s.outcome.files))
        reported.append(QFileInfo(file).fileName());
    QCOMPARE(reported, expected);
    QStringList onDisk = s.files();
    onDisk.removeAll(u"missing"_s);
    QCOMPARE(onDisk, expected);
    if (breakIt == u"pdf"_s) {
        QVERIFY2(!s.outcome.unreadable.isEmpty(), "a PDF that cannot be opened is said so");
        return;
    }
    QCOMPARE(s.outcome.failed, expected.isEmpty());
    if (s.outcome.failed) {
        QCOMPARE(s.outcome.failure.step, step);
        QVERIFY(!s.outcome.failure.detail.isEmpty() || step == TSaveFailure::EmptyPicture);
        return;
    }
    // What was saved is what the engine or the server gave.
    const QString first = s.path(expected.first());
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    switch (kind) {
    case TSaveKind::Pdf:
        QVERIFY(bytes.startsWith("%PDF-"));
        if (served)
            QCOMPARE(bytes, pdf);
        break;
    case TSaveKind::PageImages:
    case TSaveKind::Screenshot:
        QVERIFY(!QImage(first).isNull());
        break;
    case TSaveKind::Source:
        QCOMPARE(bytes, "\xEF\xBB\xBF<html></html>"_ba);
        break;
    case TSaveKind::Archive:
        QVERIFY(bytes.startsWith("MIME-Version: 1.0"));
        break;
    }
}

void TestPageSaver::placingReplacesOrKeeps_data() {
    QTest::addColumn<TPlacing>("placing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("replace") << TPlacing::Replace << QStringList{u"page.png"_s};
    QTest::newRow("unique") << TPlacing::Unique << QStringList{u"page (2).png"_s, u"page.png"_s};
}

void TestPageSaver::placingReplacesOrKeeps() {
    QFETCH(TPlacing, placing);
    QFETCH(QStringList, expected);
    TSaver s;
    QFile earlier(s.path(u"page.png"_s));
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") > 0);
    earlier.close();
    s.engine.screenshotPng = pngOf(Qt::blue);
    TSaveRequest request = s.request(TSaveKind::Screenshot);
    request.placing = placing;
    s.saver.save(request);
    QTRY_COMPARE(s.answers, 1);
    QCOMPARE(s.files(), expected);
    QFile kept(s.path(u"page.png"_s));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll() == "earlier", placing == TPlacing::Unique);
    QCOMPARE(QImage(s.outcome.files.value(0)).pixelColor(0, 0), QColor(Qt::blue));
}

void TestPageSaver::aWholePageTallerThanTheLimitIsCut() {
    TSaver s;
    s.engine.pageSize = QSize(1280, 40000);
    s.engine.screenshotPng = pngOf(Qt::green);
    TSaveRequest request = s.request(TSaveKind::Screenshot);
    request.fullPageWidth = 1280;
    request.shot.afterScrollToEnd = true;
    s.saver.save(request);
    QTRY_COMPARE(s.answers, 1);
    QCOMPARE(s.engine.screenshots.size(), 1);
    const TScreenshotRequest asked = s.engine.screenshots.first();
    QVERIFY(asked.fromTop);
    QVERIFY(asked.afterScrollToEnd);
    QCOMPARE(asked.clip, QRect(0, 0, 1280, TPageSaver::kFullPageLimit));
    QCOMPARE(s.outcome.note, u"the page is 40000 pixels tall; its image stops at 16384"_s);
}

void TestPageSaver::cancelledPrintLeavesNothing() {
    TSaver s;
    s.engine.printNeverAnswers = true;
    s.saver.save(s.request(TSaveKind::Pdf));
    QTRY_COMPARE(s.engine.prints.size(), 1);
    QVERIFY(s.saver.printing());
    // The part file the engine was to write is there until the save is given up.
    QCOMPARE(s.files().size(), 1);
    s.saver.cancel();
    QCOMPARE(s.engine.abandonedPrints, 1);
    QVERIFY(!s.saver.busy());
    QCOMPARE(s.files(), QStringList());
    // A late answer of the print given up is nobody's.
    Q_EMIT s.engine.PdfPrintFinished(true, QString());
    QTest::qWait(0);
    QCOMPARE(s.answers, 0);
}

void TestPageSaver::aSecondSaveReplacesTheFirst() {
    TSaver s;
    s.engine.printNeverAnswers = true;
    s.saver.save(s.request(TSaveKind::Pdf));
    QTRY_COMPARE(s.engine.prints.size(), 1);
    // The save issued again: the first print is given up, its part file goes.
    s.engine.printNeverAnswers = false;
    s.saver.save(s.request(TSaveKind::Source));
    QCOMPARE(s.engine.abandonedPrints, 1);
    QTRY_COMPARE(s.answers, 1);
    QCOMPARE(s.files(), QStringList{u"page.html"_s});
}

QTEST_MAIN(TestPageSaver)
#include "tst_pagesaver.moc"
