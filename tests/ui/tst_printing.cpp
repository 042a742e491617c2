// Printing as a user meets it: the real window and engine, a real CUPS queue
// (cups-pdf) made by the test, job titles read back from the server, page
// images read back from disk, and the print preview of "Print...".

#include "enginetestmain.h"
#include "tenginewindow.h"
#include "testfiles.h"

#include "ui/tmessagelog.h"
#include "ui/tstatuspanel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cups/cups.h>

#include <memory>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool run(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A cups-pdf queue of the test's own, removed again at the end.
struct TQueue {
    QString name;
    // Named afresh for every test: the server keeps a queue's job history
    // under its name.
    explicit TQueue(const QString &base)
        : name(base + QString::number(QCoreApplication::applicationPid()) + u'_' + QString::number(++made)) {}
    static inline int made = 0;
    // Creates it and makes it the printer the program prints to (PRINTER).
    bool makeDefault(bool accepting) const {
        qputenv("PRINTER", name.toUtf8());
        return run(u"lpadmin"_s, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s, u"-P"_s,
                                  u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s}) &&
               (accepting || run(u"cupsreject"_s, {name}));
    }
    ~TQueue() { run(u"lpadmin"_s, {u"-x"_s, name}); }

    // The titles of every job the queue has had, in the order they were made.
    QStringList titles() const {
        cups_job_t *jobs = nullptr;
        const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        QMap<int, QString> byId;
        for (int i = 0; i < count; ++i)
            byId.insert(jobs[i].id, QString::fromUtf8(jobs[i].title));
        cupsFreeJobs(count, jobs);
        return byId.values();
    }
};

QByteArray page(const QByteArray &title, int heightPx) {
    return "<html><head><meta charset=utf-8><title>" + title +
           "</title></head><body><div style='height:" + QByteArray::number(heightPx) + "px'>" + title +
           "</div></body></html>";
}

// Puts the entries in the window's list and chooses a Print All item,
// answering its question with the given button; the texts of the boxes shown.
QStringList printAll(TEngineWindow &w, const QStringList &entries, QAction *item,
                     const QString &answer = QStringLiteral("Yes")) {
    w.form->ListBox1->clear();
    w.form->ListBox1->addItems(entries);
    TBoxAnswer box(answer);
    item->trigger();
    return box.texts;
}

// What the run wrote, hidden files included.
QStringList outputs(const TEngineWindow &w) {
    return QDir(w.dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void printAllPrintsEveryPageAsAJobOfItsOwn_data();
    void printAllPrintsEveryPageAsAJobOfItsOwn();
    void printAllPassesOverAFailedEntry();
    void printAllPrintsTheSampleList_data();
    void printAllPrintsTheSampleList();
    void answeringNoChangesNothing();
    void visibleAreaRunPrintsNothing();
    void refusedJobFailsTheRun();
    void startButtonStopsALongPrintAllWithinOnePage();
    void noPrinterIsSaidBeforeAnythingStarts();
    void printShowsThePageInThePreview();

private:
    QTemporaryDir FPages;
    QString FThree;
    QString FOne;
};

void TestPrinting::initTestCase() {
    // lpstat -r answers 0 whether or not the scheduler runs; what it says tells.
    QProcess lpstat;
    lpstat.start(u"lpstat"_s, {u"-r"_s});
    lpstat.waitForFinished(10000);
    if (!QString::fromLocal8Bit(lpstat.readAllStandardOutput()).contains(u"scheduler is running"_s))
        QSKIP("No CUPS scheduler runs here; scripts/test.sh starts one when run as root.");
    // Only CUPS's administrators add queues. As root a queue that cannot be
    // added fails every case below, which is what it should do.
    if (::geteuid() != 0 && !TQueue(u"glintpage_probe"_s).makeDefault(true))
        QSKIP("This user may not add a print queue (CUPS's administrators: root, the lpadmin group).");
    FThree = FPages.filePath(u"three.html"_s);
    FOne = FPages.filePath(u"one.html"_s);
    // Letter with 0.4 in margins holds about 980 CSS pixels a page.
    QVERIFY(writeAll(FThree, page("Three", 2500)));
    QVERIFY(writeAll(FOne, page("One", 100)));
    // Run as root, the system's Chromium reads them as an unprivileged account.
    QVERIFY(QFile::setPermissions(FPages.path(),
                                  QFile::permissions(FPages.path()) | QFile::ReadOther | QFile::ExeOther));
}

void TestPrinting::printAllPrintsEveryPageAsAJobOfItsOwn_data() {
    QTest::addColumn<bool>("systemChromium");
    QTest::newRow("built-in browser") << false;
    QTest::newRow("system's Chromium") << true;
}

void TestPrinting::printAllPrintsEveryPageAsAJobOfItsOwn() {
    QFETCH(bool, systemChromium);
    TQueue queue(u"GlintpageTest"_s);
    QVERIFY(queue.makeDefault(true));
    TEngineWindow w({}, systemChromium);
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    QCOMPARE(printAll(w, {FThree, FOne}, w.form->PrintAll2), QStringList{u"Confirmation|Print All?"_s});
    QCOMPARE(w.form->ComboBox1->currentText(), u"PNG"_s);
    // The button keeps its caption through a Print All run.
    QCOMPARE(w.form->ButtonStart->text(), u"Start"_s);
    QVERIFY(ended.wait(90000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);

    QCOMPARE(queue.titles(),
             (QStringList{u"Three (1/3)"_s, u"Three (2/3)"_s, u"Three (3/3)"_s, u"One (1/1)"_s}));
    const QStringList pngs{u"One-000001.png"_s, u"Three-000001.png"_s, u"Three-000002.png"_s,
                           u"Three-000003.png"_s};
    QCOMPARE(outputs(w), pngs);
    for (const QString &name : pngs) {
        const QImage image(w.dir.filePath(u"out/"_s + name));
        QCOMPARE(image.size(), QSize(612, 792));
    }
    // The choice of PNG was for this run only: the window keeps showing it,
    // the store never hears of it, even once the window has closed.
    QCOMPARE(w.form->ComboBox1->currentText(), u"PNG"_s);
    QSignalSpy closed(w.form.get(), &TAppForm::FormClosed);
    w.form->close();
    QVERIFY(closed.wait(30000));
    const QByteArray stored = readAll(w.dir.filePath(u"settings.ini"_s));
    QVERIFY(stored.contains("Delay=1"));
    QVERIFY2(!stored.contains("OutputFormat"), stored.constData());
}

void TestPrinting::printAllPrintsTheSampleList_data() {
    printAllPrintsEveryPageAsAJobOfItsOwn_data();
}

// The program's own page, which the window's first list holds, prints on every engine.
void TestPrinting::printAllPrintsTheSampleList() {
    QFETCH(bool, systemChromium);
    TQueue queue(u"GlintpageSample"_s);
    QVERIFY(queue.makeDefault(true));
    TEngineWindow w({}, systemChromium);
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    printAll(w, {u"qrc:/sample/welcome.html"_s}, w.form->PrintAll2);
    QVERIFY(ended.wait(90000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    QCOMPARE(queue.titles(), QStringList{u"Welcome to Glintpage (1/1)"_s});
}

void TestPrinting::printAllPassesOverAFailedEntry() {
    TQueue queue(u"GlintpageTest"_s);
    QVERIFY(queue.makeDefault(true));
    TEngineWindow w;
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    const QString missing = w.dir.filePath(u"missing.html"_s);
    printAll(w, {FThree, missing, FOne}, w.form->PrintAll2);
    QVERIFY(ended.wait(90000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed: 2 saved, 1 failed"_s);
    // The engine's error page is neither printed nor kept.
    QCOMPARE(queue.titles(),
             (QStringList{u"Three (1/3)"_s, u"Three (2/3)"_s, u"Three (3/3)"_s, u"One (1/1)"_s}));
    QCOMPARE(outputs(w), (QStringList{u"One-000001.png"_s, u"Three-000001.png"_s, u"Three-000002.png"_s,
                                      u"Three-000003.png"_s}));
    QCOMPARE(w.form->ListBox1->item(1)->data(Qt::AccessibleDescriptionRole).toString(), u"failed"_s);
    QVERIFY2(w.form->StatusPanel2->text().startsWith(u"Failed: "_s + missing + u" could not be loaded: "_s),
             qPrintable(w.form->StatusPanel2->text()));
}

void TestPrinting::answeringNoChangesNothing() {
    TQueue queue(u"GlintpageTest"_s);
    QVERIFY(queue.makeDefault(true));
    TEngineWindow w;
    const QString format = w.form->ComboBox1->currentText();
    QCOMPARE(printAll(w, {FOne}, w.form->PrintAll1, u"No"_s).size(), 1);
    QVERIFY(!w.form->sequencer()->running());
    QCOMPARE(w.form->ComboBox1->currentText(), format);
    QTest::qWait(300);
    QCOMPARE(queue.titles(), QStringList());
    QCOMPARE(outputs(w), QStringList());
}

void TestPrinting::visibleAreaRunPrintsNothing() {
    TQueue queue(u"GlintpageTest"_s);
    QVERIFY(queue.makeDefault(true));
    TEngineWindow w;
    w.form->VisibleAreaOnly1->trigger();
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    printAll(w, {FOne}, w.form->PrintAll1);
    QVERIFY(ended.wait(60000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Completed"_s);
    QCOMPARE(outputs(w).size(), 1);
    QVERIFY(!QImage(w.out(outputs(w).first())).isNull());
    QTest::qWait(300);
    QCOMPARE(queue.titles(), QStringList());
}

void TestPrinting::refusedJobFailsTheRun() {
    TQueue queue(u"GlintpageReject"_s);
    QVERIFY(queue.makeDefault(false));
    TEngineWindow w;
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    printAll(w, {FOne, FThree}, w.form->PrintAll1);
    QVERIFY(ended.wait(60000));
    const QString panel = w.form->StatusPanel2->text();
    QVERIFY2(panel.startsWith(u"Failed: "_s) && panel.contains(queue.name) && panel.contains(u"accepting"_s),
             qPrintable(panel));
    QCOMPARE(w.form->StatusPanel0->text(), u" Stopped"_s);
    // The reason stands right beside "Stopped", whole in its tooltip, and stays in the messages.
    QTRY_COMPARE(w.form->StatusPanel1->width(), 0);
    QVERIFY(w.form->StatusPanel2->x() < w.form->StatusPanel0->geometry().right() + 20);
    QCOMPARE(w.form->StatusPanel2->toolTip(), panel);
    QVERIFY(w.form->messageLog()->lines().endsWith(panel));
    // A page that was not printed is not written as if it had been.
    QCOMPARE(outputs(w).filter(u".png"_s), QStringList());
    QCOMPARE(queue.titles(), QStringList());
}

void TestPrinting::startButtonStopsALongPrintAllWithinOnePage() {
    TQueue queue(u"GlintpageTest"_s);
    QVERIFY(queue.makeDefault(true));
    const QString long40 = FPages.filePath(u"long.html"_s);
    QVERIFY(writeAll(long40, page("Long", 40 * 980)));
    TEngineWindow w;
    QSignalSpy ended(w.form->sequencer(), &TBatchSequencer::RunEnded);
    printAll(w, {long40}, w.form->PrintAll1);
    // The engine prints one page at a time, so "Print..." waits for the run.
    QVERIFY(!w.form->Print1->isEnabled());
    const QDir out(w.dir.filePath(u"out"_s));
    QTRY_VERIFY_WITH_TIMEOUT(out.exists(u"Long-000002.png"_s), 60000);
    QTest::mouseClick(w.form->ButtonStart, Qt::LeftButton);
    QVERIFY(ended.wait(30000));
    QCOMPARE(w.form->StatusPanel0->text(), u" Stopped"_s);
    // The pages stopped in the middle are taken back, so no part of the
    // document stands as if it were whole; the pages printed before the stop
    // stay printed, and no page after it is printed.
    QCOMPARE(outputs(w).filter(u".png"_s), QStringList());
    const int jobs = int(queue.titles().size());
    QVERIFY2(jobs >= 2 && jobs < 40, qPrintable(u"%1 jobs"_s.arg(jobs)));
    QVERIFY(w.form->Print1->isEnabled());
}

void TestPrinting::noPrinterIsSaidBeforeAnythingStarts() {
    qunsetenv("PRINTER");
    // A server that is not there has no printers.
    cupsSetServer(qPrintable(FPages.filePath(u"no-such-cups.sock"_s)));
    TEngineWindow w;
    const QString format = w.form->ComboBox1->currentText();
    {
        TBoxAnswer ok;
        w.form->PrintAll2->trigger();
        QCOMPARE(ok.texts.size(), 1);
        QVERIFY2(ok.texts.first().endsWith(u"|No printer is installed."_s), qPrintable(ok.texts.first()));
    }
    cupsSetServer(nullptr);
    QVERIFY(!w.form->sequencer()->running());
    QCOMPARE(w.form->ComboBox1->currentText(), format);
}

void TestPrinting::printShowsThePageInThePreview() {
    TQueue queue(u"GlintpageTest"_s);
    QVERIFY(queue.makeDefault(true));
    TEngineWindow w;
    QSignalSpy loaded(&w.engine, &TBrowserEngine::LoadingStateChange);
    w.engine.LoadURL(FThree);
    QVERIFY(waitUntil(loaded, [&] { return !loaded.isEmpty() && !loaded.last().first().toBool(); }));
    QVERIFY(w.form->Print1->isEnabled());
    w.form->Print1->trigger();
    QVERIFY(!w.form->Print1->isEnabled());
    QPrintPreviewDialog *preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = w.form->findChild<QPrintPreviewDialog *>()) != nullptr, 30000);
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    QTRY_COMPARE(pages->pageCount(), 3);
    // Closing the preview prints nothing.
    preview->reject();
    QTRY_VERIFY(w.form->findChild<QPrintPreviewDialog *>() == nullptr);
    QVERIFY(w.form->Print1->isEnabled());
    QTest::qWait(300);
    QCOMPARE(queue.titles(), QStringList());
}

int main(int argc, char **argv) {
    return RunEngineTest<TestPrinting>(argc, argv);
}

#include "tst_printing.moc"
