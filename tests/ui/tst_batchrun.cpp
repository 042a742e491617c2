// A batch run as a user makes it: the real window and the real engine, pages
// from files and from a loopback server, PDFs read back through QtPdf.

#include "enginetestmain.h"
#include "tenginewindow.h"
#include "testfiles.h"

#include "tfailingsites.h"
#include "tloopbackserver.h"
#include "ui/tmessagelog.h"
#include "ui/tstatuspanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The title matters because output files are named after it, and the blue background because it
// shows whether backgrounds were printed. The charset declaration makes the engine read the
// Chinese title as UTF-8.
QByteArray page(const QByteArray &title) {
    return "<html><head><meta charset=utf-8><title>" + title +
           "</title><style>body{background:#0000ff}</style></head><body><p>" + title + "</p></body></html>";
}

} // namespace

// The server and the page folder last for the whole class, so pages set by one test remain for the
// next; each test builds a window of its own.
class TestBatchRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void runWritesOnePdfPerEntry();
    void stopEndsTheRunEarly();
    void sampleEntryCapturesTheShippedPage();
    void visibleAreaPicturesAreTheirOwnPages();
    void failedEntriesArePassedOver_data();
    void failedEntriesArePassedOver();
    void runAfterAStopLoadsItsOwnFirstEntry();

private:
    TLoopbackServer FServer;
    QTemporaryDir FPages;
};

void TestBatchRun::initTestCase() {
    QVERIFY(FServer.listen());
    // The colon is deliberate: the expected file name is "First page.pdf", without it.
    FServer.setPage("/one.html", page("First: page"));
    FServer.setPage("/cjk.html", page("中文标题"));
    QVERIFY(writeAll(FPages.filePath(u"local.html"_s), page("Local file")));
}

// Mixes served pages with a local file and lists one address twice. The repeat must not overwrite
// the first result, so its file is named "First page (2).pdf".
void TestBatchRun::runWritesOnePdfPerEntry() {
    TEngineWindow w;
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems({FServer.url(u"/one.html"_s), FPages.filePath(u"local.html"_s),
                                FServer.url(u"/cjk.html"_s), FServer.url(u"/one.html"_s)});
    w.form->RadioButtonLandscape->click();
    // Background printing starts on, so one trigger turns it off, and the pixel check below
    // expects white.
    w.form->PrintBackground1->trigger();
    // The spy is created before the click, so that the signal is recorded however soon it comes.
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(ended.wait(90000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);

    const QStringList expected{u"First page.pdf"_s, u"Local file.pdf"_s, u"中文标题.pdf"_s,
                               u"First page (2).pdf"_s};
    QDir out(w.dir.filePath(u"out"_s));
    QStringList made = out.entryList(QDir::Files, QDir::Name);
    // Both lists are sorted by the same string comparison, because the directory's own order need
    // not match it and the run order is not visible in the folder.
    QStringList sorted = expected;
    sorted.sort();
    made.sort();
    QCOMPARE(made, sorted);
    for (const QString &name : expected) {
        QPdfDocument pdf;
        QCOMPARE(pdf.load(w.out(name)), QPdfDocument::Error::None);
        // Wider than high proves that the landscape choice reached the PDF.
        QVERIFY(pdf.pagePointSize(0).width() > pdf.pagePointSize(0).height());
        const QImage image = pdf.render(0, QSize(168, 119));
        // Inside the margins, below the text: the page background, or white without it.
        const QColor c = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
        // Blue alone would not decide it: the page's #0000ff and white both have blue at 255. Red
        // is 0 in the first and 255 in the second, so requiring both above 200 accepts white and
        // rejects the page colour.
        QVERIFY2(c.blue() > 200 && c.red() > 200, qPrintable(name + u' ' + c.name()));
    }
    QVERIFY(w.form->StatusPanel1->text().isEmpty());
}

// The start button is also the stop button. The second click comes right after the first page has
// loaded, with four entries still to go, and the run must end without reaching them.
void TestBatchRun::stopEndsTheRunEarly() {
    TEngineWindow w;
    w.form->ListBox1->clear();
    for (int i = 0; i < 5; ++i)
        w.form->ListBox1->addItem(FServer.url(u"/one.html"_s));
    w.form->SpinEdit1->setValue(2);
    QSignalSpy loaded(w.form->sequencer(), &TBatchSequencer::LoadFinished);
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(loaded.wait(30000));
    QVERIFY(w.form->StatusPanel0->text().startsWith(u" Loaded (1 / 5)"_s));
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    // Stopping is not immediate: the button shows this text until the sequencer reports the end of
    // the run.
    QCOMPARE(w.form->ButtonStart->text(), u"Stopping"_s);
    QVERIFY(ended.wait(30000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Stopped"_s);
    // Zero or one file is accepted, since the entry in hand at the click may or may not have been
    // saved.
    QVERIFY(QDir(w.dir.filePath(u"out"_s)).entryList(QDir::Files).size() < 2);
}

void TestBatchRun::sampleEntryCapturesTheShippedPage() {
    // A fresh install: the list holds the sample entry only.
    TEngineWindow w;
    QCOMPARE(w.form->ListBox1->count(), 1);
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    // Comparing the full listing also shows that the run left no other file behind.
    QCOMPARE(QDir(w.dir.filePath(u"out"_s)).entryList(QDir::Files),
             QStringList{u"Welcome to Glintpage.pdf"_s});
    QPdfDocument pdf;
    QCOMPARE(pdf.load(w.out(u"Welcome to Glintpage.pdf"_s)), QPdfDocument::Error::None);
    // Reading the text back shows that the page itself was printed, which a correct file name
    // alone would not.
    const QString text = pdf.getAllText(0).text();
    QVERIFY2(text.contains(u"Glintpage"_s), qPrintable(text));
}

// The visible area of pages that follow each other at once, on a busy
// machine: each picture is its own page's colour, painted.
void TestBatchRun::visibleAreaPicturesAreTheirOwnPages() {
    // Three clearly different colours, so a picture taken while the previous page was still
    // displayed fails the comparison.
    const QList<QColor> colours{QColor(200, 30, 40), QColor(20, 180, 60), QColor(30, 40, 210)};
    TEngineWindow w;
    w.form->ListBox1->clear();
    for (int i = 0; i < colours.size(); ++i) {
        const QByteArray path = "/colour" + QByteArray::number(i);
        FServer.setPage(path,
                        "<html><head><title>Colour " + QByteArray::number(i) +
                            "</title></head><body style='background:" + colours.at(i).name().toLatin1() +
                            "'><h1>" + QByteArray::number(i) + "</h1></body></html>");
        w.form->ListBox1->addItem(FServer.url(QString::fromLatin1(path)));
    }
    w.form->SpinEdit1->setValue(1);
    // This mode saves a PNG picture instead of a PDF, which is why the results below are loaded as
    // images.
    w.form->VisibleAreaOnly1->trigger();
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    {
        // The load lasts until the end of this block, so it covers the run but not the reading of
        // the pictures afterwards.
        const TBusyMachine busy;
        QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
        QVERIFY(ended.wait(120000));
    }
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    for (int i = 0; i < colours.size(); ++i) {
        const QImage picture(w.out(u"Colour %1.png"_s.arg(i)));
        QVERIFY2(!picture.isNull(), qPrintable(QString::number(i)));
        // Sampled five pixels above the bottom edge, far from the heading, where the body's
        // background fills the visible area. PNG is lossless, so the colour can be compared
        // exactly.
        QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() - 5), colours.at(i));
    }
}

int main(int argc, char **argv) {
    return RunEngineTest<TestBatchRun>(argc, argv);
}
#include "tst_batchrun.moc"

void TestBatchRun::failedEntriesArePassedOver_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    // Static, because the rows run after this function has returned and whatever the sites set up
    // must still exist then.
    static TFailingSites sites;
    static const bool ready = sites.setUp(QDir::tempPath() + u"/glintpage-no-such-folder"_s);
    QVERIFY(ready);
    for (const TFailingSite &site : sites.sites)
        QTest::newRow(site.name.constData()) << site.address << site.reason;
    // A port browsers never connect to.
    QTest::newRow("blocked port") << u"http://127.0.0.1:6000/"_s << u"net::ERR_UNSAFE_PORT"_s;
    // Held: half of it comes, then nothing; given up at the time limit.
    QTest::newRow("never finishes") << QString() << u"the page did not finish loading within 3 s"_s;
}

// A failing address between two good ones: no file of its own, a mark on
// the entry, the reason in the status bar and in Messages, and the end counts.
void TestBatchRun::failedEntriesArePassedOver() {
    QFETCH(QString, address);
    QFETCH(QString, reason);
    // An empty address marks the row whose page is held back. It gets its real address here, and
    // the later checks use that one.
    if (address.isEmpty()) {
        FServer.setPage("/endless", page("Endless"));
        FServer.hold("/endless");
        address = FServer.url(u"/endless"_s);
    }
    TEngineWindow w;
    // In milliseconds; the "3 s" in the expected reason of the held row comes from this value, so
    // the two must change together.
    w.form->sequencer()->setLoadTimeout(3000);
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems({FServer.url(u"/one.html"_s), address, FServer.url(u"/cjk.html"_s)});
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(ended.wait(120000));
    FServer.release();
    QStringList failures;
    for (const TMessageLog::TMessage &message : w.form->messageLog()->messages())
        failures.append(message.text);
    // Exactly one message is expected, so the two good entries must have reported nothing. On
    // failure the texts are printed together.
    QVERIFY2(failures.size() == 1, qPrintable(failures.join(u'\n')));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed: 2 saved, 1 failed"_s);
    // Hidden files are listed too, so a partial file left under a dotted name would also be
    // noticed.
    QStringList made = QDir(w.dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(made, (QStringList{u"First page.pdf"_s, u"中文标题.pdf"_s}));
    QStringList marked;
    for (int i = 0; i < w.form->ListBox1->count(); ++i) {
        if (w.form->ListBox1->item(i)->data(Qt::AccessibleDescriptionRole).toString() == u"failed"_s)
            marked.append(w.form->ListBox1->item(i)->text());
    }
    QCOMPARE(marked, QStringList{address});
    // The address is escaped to match literally, while the reason is inserted as a pattern and may
    // hold alternatives, hence the group around it. The two-argument form of arg replaces both
    // markers in one pass, so a percent sign in an address is not taken for a marker.
    const QRegularExpression said(
        u"^Failed: (%1 could not be loaded: )?(%2)$"_s.arg(QRegularExpression::escape(address), reason));
    QVERIFY2(said.match(failures.first()).hasMatch(), qPrintable(failures.first()));
    QCOMPARE(w.form->ListBox1->item(1)->toolTip(), failures.first());
}

// STOP while the first page still loads; a second run over another list
// loads and saves its own first entry rather than waiting for the first.
void TestBatchRun::runAfterAStopLoadsItsOwnFirstEntry() {
    FServer.setPage("/slow", page("Slow"));
    // The held page keeps the first run in its loading state, so the stop is certain to arrive
    // before a load has finished.
    FServer.hold("/slow");
    TEngineWindow w;
    w.form->ListBox1->clear();
    w.form->ListBox1->addItem(FServer.url(u"/slow"_s));
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QSignalSpy loading(w.form->sequencer(), &TBatchSequencer::EntryLoading);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(loading.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(w.form->StatusPanel0->text().startsWith(u" Loading"_s), 30000);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(ended.wait(30000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Stopped"_s);
    FServer.release();
    w.form->ListBox1->clear();
    // The new list starts with the same address as the stopped run. An answer left over from the
    // first load could be mistaken for this one, so both files must be present at the end.
    w.form->ListBox1->addItems({FServer.url(u"/slow"_s), FServer.url(u"/one.html"_s)});
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    // The spy already holds the end of the first run, but wait returns true only for a new
    // emission, so this waits for the second.
    QVERIFY2(ended.wait(60000),
             qPrintable(w.form->StatusPanel0->text() + u" | "_s + w.form->StatusPanel1->text()));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    QCOMPARE(QDir(w.dir.filePath(u"out"_s)).entryList(QDir::Files, QDir::Name),
             (QStringList{u"First page.pdf"_s, u"Slow.pdf"_s}));
}
