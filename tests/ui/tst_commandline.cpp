// The command line: how it is read, and unattended captures by the real program.

#include "testfiles.h"
#include "tfailingsites.h"
#include "tinstall.h"
#include "tloopbackserver.h"
#include "ui/commandline.h"

#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Checks how a command line is split into its parts, then runs the real program as a child process
// and judges it by its exit code, its stderr and the files it leaves. Where a slot has a partner
// ending in _data, Qt Test calls that first and runs the slot once for each row; QFETCH finds a
// column by name and type, so both must change together. The process tests share one order: set up
// an install with its settings text, start the program, wait for it with finished(), and then read
// the results. The class has no fields, so no test hands state to the next.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void oneShotSwitches_data();
    void oneShotSwitches();
    void capturesUnattended();
    void chromiumNeedsNoDisplay_data();
    void chromiumNeedsNoDisplay();
    void longPagePrintsOnABusyMachine();
    void twoCapturesIntoOneFolder();
    void invalidCommandLineEndsAHeadlessRun_data();
    void invalidCommandLineEndsAHeadlessRun();
    void failureReachesStderr();
    void failedPagesAreFailures();
    void servedPdfIsTheCapture();
    void interruptedWhileRasterisingSaysSo();
    void visibleAreaIsCapturedHeadless();
    void loginsOutliveTheProgram_data();
    void loginsOutliveTheProgram();
    void deadDisplayIsNamed();
};

void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("equals form") << QStringList{u"-input=/p/a.html"_s, u"-output=/s/a.pdf"_s} << true
                                 << u"/p/a.html"_s << u"/s/a.pdf"_s;
    QTest::newRow("two-parameter form")
        << QStringList{u"-input"_s, u"/p/a.html"_s, u"-output"_s, u"/s/a.png"_s} << true << u"/p/a.html"_s
        << u"/s/a.png"_s;
    QTest::newRow("values with blanks")
        << QStringList{u"-input=/my pages/a b.html"_s, u"-output=/my shots/x.pdf"_s} << true
        << u"/my pages/a b.html"_s << u"/my shots/x.pdf"_s;
    // The parameters are read as one text joined by blanks. Everything after "-output=" is then
    // the output, so the "-input=..." that follows lands in that value and the input stays empty.
    QTest::newRow("output before input") << QStringList{u"-output=/s/a.pdf"_s, u"-input=/p/a.html"_s} << false
                                         << QString() << u"/s/a.pdf -input=/p/a.html"_s;
    QTest::newRow("only input") << QStringList{u"-input=/p/a.html"_s} << false << u"/p/a.html"_s << QString();
    QTest::newRow("only output") << QStringList{u"-output=/s/a.pdf"_s} << false << QString() << u"/s/a.pdf"_s;
    // "-INPUT" is not taken for the switch, so the input is empty, yet the output is still filled
    // in. An invalid result can carry the half that was found.
    QTest::newRow("other letter case")
        << QStringList{u"-INPUT=/p/a.html"_s, u"-output=/s/a.pdf"_s} << false << QString() << u"/s/a.pdf"_s;
    QTest::newRow("other prefix") << QStringList{u"/input=/p/a.html"_s, u"-output=/s/a.pdf"_s} << false
                                  << QString() << u"/s/a.pdf"_s;
    QTest::newRow("nothing after =") << QStringList{u"-input=/p/a.html"_s, u"-output="_s} << false
                                     << u"/p/a.html"_s << QString();
    // The first "-output" wins: the input ends before it, the output is the rest.
    QTest::newRow("-output inside the input cuts it")
        << QStringList{u"-input=https://x.test/?q=-output"_s, u"-output=/s/a.pdf"_s} << true
        << u"https://x.test/?q"_s << u"-output=/s/a.pdf"_s;
    QTest::newRow("no parameters") << QStringList() << false << QString() << QString();
    // A repeated switch leaves both values empty, unlike the rows above, where the half that could
    // be read is kept.
    QTest::newRow("output given twice")
        << QStringList{u"-input=/p/a.html"_s, u"-output=/s/a.pdf"_s, u"-output=/s/b.pdf"_s} << false
        << QString() << QString();
    // Here too the output is followed by an "-input", as in "output before input". That row keeps
    // its output; this one has the switch twice and so loses both values.
    QTest::newRow("input repeated after the output")
        << QStringList{u"-input"_s, u"/p/a.html"_s, u"-output"_s, u"/s/a.pdf"_s, u"-input"_s, u"/p/b.html"_s}
        << false << QString() << QString();
    QTest::newRow("input given twice")
        << QStringList{u"-input=/p/a.html"_s, u"-input=/p/b.html"_s, u"-output=/s/a.pdf"_s} << false
        << QString() << QString();
    // "my-input.html" and "my-output/a.pdf" contain the switch names, but in the middle of a word.
    // They must not count as a second switch, or this valid line would be refused as a repetition.
    QTest::newRow("switch-like text inside a value is a value")
        << QStringList{u"-input=/p/my-input.html"_s, u"-output=/s/my-output/a.pdf"_s} << true
        << u"/p/my-input.html"_s << u"/s/my-output/a.pdf"_s;
}

void TestCommandLine::parse() {
    QFETCH(QStringList, parameters);
    QFETCH(bool, valid);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // The field present tells that there were parameters at all, and valid that they make a
    // capture. A broken line is present but not valid, so the two are compared separately.
    const TCommandLine cmd = ParseCommandLine(parameters);
    QCOMPARE(cmd.present, !parameters.isEmpty());
    QCOMPARE(cmd.valid, valid);
    QCOMPARE(cmd.input, input);
    QCOMPARE(cmd.output, output);
}

void TestCommandLine::oneShotSwitches_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("noSandbox");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("rest");
    // This list is both the tail of the parameters and the expected rest in the rows that use it,
    // which shows that the switches are cut from the front and what follows keeps its content and
    // order.
    const QStringList capture{u"-input=a.html"_s, u"-output=a.pdf"_s};
    QTest::newRow("none") << capture << false << QString() << false << QString() << capture;
    QTest::newRow("engine, two-parameter form") << QStringList{u"--engine"_s, u"chromium"_s} + capture << true
                                                << u"chromium"_s << false << QString() << capture;
    QTest::newRow("engine and sandbox, equals form")
        << QStringList{u"--engine=embedded"_s, u"--no-sandbox"_s} + capture << true << u"embedded"_s << true
        << QString() << capture;
    // A refused name is still a taken switch: it is removed from the list and kept in engine, and
    // the refusal is told through error alone.
    QTest::newRow("unknown engine") << QStringList{u"--engine=gecko"_s} + capture << true << u"gecko"_s
                                    << false << u"--engine: 'gecko' is neither chromium nor embedded"_s
                                    << capture;
    // The engine is empty here just as when no switch was given. What tells the two apart is taken
    // and the error, which quotes the empty name.
    QTest::newRow("empty engine") << QStringList{u"--engine="_s} + capture << true << QString() << false
                                  << u"--engine: '' is neither chromium nor embedded"_s << capture;
    // Not before "-input": a batch's switch, or part of the one-shot's values.
    const QStringList batch{u"--engine=chromium"_s, u"--batch=l.txt"_s};
    QTest::newRow("a batch line") << batch << false << QString() << false << QString() << batch;
    const QStringList inside{u"-input=a.html"_s, u"--engine=chromium"_s, u"-output=a.pdf"_s};
    QTest::newRow("after -input") << inside << false << QString() << false << QString() << inside;
    // With no "-input" to follow, the pair is left in the list and nothing is reported as an
    // error.
    const QStringList alone{u"--engine"_s, u"chromium"_s};
    QTest::newRow("nothing after") << alone << false << QString() << false << QString() << alone;
}

void TestCommandLine::oneShotSwitches() {
    QFETCH(QStringList, parameters);
    QFETCH(bool, taken);
    QFETCH(QString, engine);
    QFETCH(bool, noSandbox);
    QFETCH(QString, error);
    QFETCH(QStringList, rest);
    // The call edits the list it is given, so the comparison with rest has to come after it.
    // QFETCH made parameters a copy, and the table's row stays as it was.
    const TOneShotSwitches switches = TakeOneShotSwitches(&parameters);
    QCOMPARE(switches.taken, taken);
    QCOMPARE(switches.engine, engine);
    QCOMPARE(switches.noSandbox, noSandbox);
    QCOMPARE(switches.error, error);
    QCOMPARE(parameters, rest);
}

void TestCommandLine::chromiumNeedsNoDisplay_data() {
    QTest::addColumn<QString>("engine");
    // The expected exit code also decides whether a file must exist: 0 means a capture, 1 means
    // none.
    QTest::addColumn<int>("code");
    QTest::newRow("chromium") << u"chromium"_s << 0;
    // The embedded engine draws in the window, which needs a display.
    QTest::newRow("embedded") << u"embedded"_s << 1;
}

// Without any display, the system's Chromium captures all the same.
void TestCommandLine::chromiumNeedsNoDisplay() {
    QFETCH(QString, engine);
    QFETCH(int, code);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=0\n"));
    QProcess process;
    // All three variables go, because any of them could lead the program to a display or to a
    // platform that needs none, and the embedded row would then no longer show a failure.
    QProcessEnvironment env = install.environment();
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        env.remove(name);
    process.setProcessEnvironment(env);
    // The page and the output are given as relative paths, which the program resolves against this
    // folder.
    process.setWorkingDirectory(install.dir.path());
    process.start(install.program(),
                  {u"--engine"_s, engine, u"-input=page.html"_s, u"-output=out/shot.pdf"_s});
    QVERIFY(finished(process));
    QVERIFY_EXIT(process, code);
    QCOMPARE(QFile::exists(install.dir.filePath(u"out/shot.pdf"_s)), code == 0);
    if (code != 0)
        return;
    QPdfDocument pdf;
    QCOMPARE(pdf.load(install.dir.filePath(u"out/shot.pdf"_s)), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), 1);
    // The text is looked for because an empty sheet would also load and count as one page.
    QVERIFY(pdf.getAllText(0).text().contains(u"Hello"_s));
}

void TestCommandLine::capturesUnattended() {
    // The name goes into the failure messages, and written is the file expected below the
    // install's folder. "<dir>" in the arguments stands for that folder, whose path is not known
    // until the install exists.
    struct TCase {
        QByteArray name;
        QStringList arguments;
        QString written;
    };
    // The extension picks the format where it is a known one. For "out/picture.jpg" it is not, so
    // the name is kept, the stored format is used and the file becomes "out/picture.pdf".
    const TCase cases[] = {
        {"PDF, absolute paths",
         {u"-input"_s, u"<dir>/page.html"_s, u"-output"_s, u"<dir>/out/shot.pdf"_s},
         u"out/shot.pdf"_s},
        {"HTML, relative paths, equals form",
         {u"-input=page.html"_s, u"-output=out/page.html"_s},
         u"out/page.html"_s},
        {"unknown extension keeps the stored format",
         {u"-input=page.html"_s, u"-output=out/picture.jpg"_s},
         u"out/picture.pdf"_s},
        {"Qt's own option after the output is not part of it",
         {u"-input=page.html"_s, u"-output=out/qt.html"_s, u"-platform"_s, u"offscreen"_s},
         u"out/qt.html"_s},
    };
    // Taken from the table at compile time, so a new case enlarges both arrays below by itself.
    constexpr int kCases = int(std::size(cases));
    // The installs are declared before the processes so that they are destroyed after them. When a
    // check returns early, QProcess kills a program that is still running before its install goes
    // away.
    TInstall installs[kCases];
    QProcess processes[kCases];
    // The copies run side by side: each has a folder and a browser profile of its own.
    for (int i = 0; i < kCases; ++i) {
        QVERIFY(installs[i].setUp("[Settings]\nDelay=1\n"));
        QStringList arguments = cases[i].arguments;
        for (QString &argument : arguments)
            argument.replace(u"<dir>"_s, installs[i].dir.path());
        installs[i].start(processes[i], arguments);
    }
    // Waiting has a loop of its own: in the loop above, it would make the copies run one after
    // another.
    for (int i = 0; i < kCases; ++i) {
        const QByteArray &name = cases[i].name;
        QVERIFY2(finished(processes[i]), name.constData());
        // Both the case's name and the program's stderr go into the message, since a bare failure
        // in a loop would not tell which copy failed or why.
        const QByteArray errors = name + ": " + processes[i].readAllStandardError();
        QVERIFY2(processes[i].exitStatus() == QProcess::NormalExit && processes[i].exitCode() == 0,
                 errors.constData());
        const QString path = installs[i].dir.filePath(cases[i].written);
        const QByteArray listing = name + ": " + installs[i].outFiles().join(u", "_s).toUtf8();
        QVERIFY2(QFile::exists(path), listing.constData());
        // A saved page must begin with the UTF-8 byte order mark and then the markup at once. A
        // PDF has no such fixed text to compare, so it is loaded and its pages counted.
        if (path.endsWith(u".html"_s)) {
            QVERIFY2(readAll(path).startsWith("\xEF\xBB\xBF<html><head><title>Capture Me</title>"),
                     name.constData());
        } else {
            QPdfDocument pdf;
            QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
            QCOMPARE(pdf.pageCount(), 1);
        }
        // The run writes its output choice back to the settings. The key itself ends in a colon,
        // hence ":=", and the closing line break makes sure the stored value stops at the folder
        // "out" and does not go on with the file name.
        const QByteArray settings = readAll(installs[i].dir.filePath(u"settings.ini"_s));
        QVERIFY2(settings.contains("OutputFilename=Custom\n"), name.constData());
        QVERIFY2(settings.contains(QByteArray(
                     "DestinationDirectory:=" + installs[i].dir.filePath(u"out"_s).toUtf8() + "\n")),
                 name.constData());
    }
}

void TestCommandLine::twoCapturesIntoOneFolder() {
    TInstall first;
    TInstall second;
    QVERIFY(first.setUp("[Settings]\nDelay=1\n"));
    QVERIFY(second.setUp("[Settings]\nDelay=1\n"));
    QTemporaryDir out;
    // Both programs get the same absolute page and output, while each runs from its own install.
    // The out folder is the one place where they meet.
    const QStringList arguments{u"-input"_s, first.dir.filePath(u"page.html"_s), u"-output"_s,
                                out.filePath(u"shot.pdf"_s)};
    QProcess a;
    QProcess b;
    first.start(a, arguments);
    second.start(b, arguments);
    QVERIFY(finished(a));
    QVERIFY(finished(b));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QStringList made = QDir(out.path()).entryList(QDir::Files);
    // Sorting makes the comparison independent of the folder's order: "shot (2).pdf" comes first
    // because a blank sorts before a full stop. Which of the two programs got the plain name is
    // left open.
    made.sort();
    QCOMPARE(made, (QStringList{u"shot (2).pdf"_s, u"shot.pdf"_s}));
    // Two names alone would not show that each program finished its own file, so both are loaded.
    for (const QString &name : made) {
        QPdfDocument pdf;
        QCOMPARE(pdf.load(out.filePath(name)), QPdfDocument::Error::None);
    }
}

void TestCommandLine::invalidCommandLineEndsAHeadlessRun_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("output first") << QStringList{u"-output=x.pdf"_s, u"-input=page.html"_s};
    QTest::newRow("output twice") << QStringList{u"-input=page.html"_s, u"-output=x.pdf"_s,
                                                 u"-output=y.pdf"_s};
}

void TestCommandLine::invalidCommandLineEndsAHeadlessRun() {
    QFETCH(QStringList, arguments);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QProcess process;
    install.start(process, arguments);
    // Nobody can use a window without a display: the program ends instead of waiting.
    QVERIFY(finished(process, 30000));
    // Looked for within stderr, so other lines may stand around it.
    QVERIFY(process.readAllStandardError().contains("glintpage: Invalid Command Line Arguments!\n"));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Code 2 sets a line that could not be understood apart from a capture that failed, which ends
    // with 1.
    QCOMPARE(process.exitCode(), 2);
    // Both rows name x.pdf, so this one check serves for either.
    QVERIFY(!QFile::exists(install.dir.filePath(u"x.pdf"_s)));
}

void TestCommandLine::failureReachesStderr() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    QProcess process;
    // The destination lies under a file: no folder can be made there.
    install.start(process, {u"-input=page.html"_s, u"-output=page.html/shot.pdf"_s});
    QVERIFY(finished(process));
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 1);
    // The message gives the full path although the output was relative, and ends with the system's
    // own text for a path that leads through a file.
    const QByteArray expected = "glintpage: Failed: the page could not be saved as PDF to " +
                                install.dir.filePath(u"page.html/shot.pdf"_s).toUtf8() +
                                ": Not a directory\n";
    QVERIFY2(errors.contains(expected), errors.constData());
}

// Each address fails as real sites fail: the run says so on stderr in one
// line, exits 1, and leaves no file that could pass for the capture.
void TestCommandLine::failedPagesAreFailures() {
    QTemporaryDir missing;
    TFailingSites failing;
    QVERIFY(failing.setUp(missing.path()));
    QList<TFailingSite> sites = failing.sites;
    // This address fails on its scheme, with a message of its own. Its reason stays empty because
    // the branch for "ftp:" below does not read it.
    sites.append({"another scheme", u"ftp://127.0.0.1/file"_s, QString()});
    const size_t count = size_t(sites.size());
    // Both vectors get their full size at once: a QProcess can be neither copied nor moved, so
    // they must not grow later.
    std::vector<TInstall> installs(count);
    std::vector<QProcess> processes(count);
    for (size_t i = 0; i < count; ++i) {
        QVERIFY(installs[i].setUp("[Settings]\nDelay=1\n"));
        installs[i].start(processes[i], {u"-input"_s, sites.at(qsizetype(i)).address, u"-output"_s,
                                         installs[i].dir.filePath(u"out/shot.pdf"_s)});
    }
    for (size_t i = 0; i < count; ++i) {
        const TFailingSite &site = sites.at(qsizetype(i));
        QVERIFY2(finished(processes[i]), site.name.constData());
        const QByteArray errors = processes[i].readAllStandardError();
        const QByteArray context = site.name + ": " + errors;
        QVERIFY2(processes[i].exitStatus() == QProcess::NormalExit && processes[i].exitCode() == 1,
                 context.constData());
        // The expected text is a regular expression. The fixed part is escaped because addresses
        // hold characters such as "." and "?", while a site's reason is appended as a pattern. An
        // empty reason becomes ".+", which still demands that some cause be named.
        QString expected;
        if (site.address.startsWith(u"ftp:"_s)) {
            expected = QRegularExpression::escape(
                u"glintpage: Failed: '%1' is not a web address"_s.arg(site.address));
        } else {
            expected = QRegularExpression::escape(
                u"glintpage: Failed: %1 could not be loaded: "_s.arg(site.address));
            expected.append(site.reason.isEmpty() ? u".+"_s : site.reason);
        }
        // The pattern is anchored at both ends and "." does not match a line break, so a second
        // line on stderr fails the test.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected + u"\n"_s))
                     .match(QString::fromUtf8(errors))
                     .hasMatch(),
                 context.constData());
        // The whole folder is looked at, not just shot.pdf, so a partial file or one under another
        // name counts too.
        QVERIFY2(installs[i].outFiles().isEmpty(), context.constData());
    }
}

// An address that serves a PDF is the document: kept as it came, or drawn
// page by page, and refused where only a page will do.
void TestCommandLine::servedPdfIsTheCapture() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    QTemporaryDir dir;
    // Three pages, so that the picture run has to write several files, each 300 by 200 in size.
    QVERIFY(MakePdf(dir.filePath(u"doc.pdf"_s), QList<QSizeF>(3, QSizeF(300, 200))));
    const QByteArray document = readAll(dir.filePath(u"doc.pdf"_s));
    server.setPage("/doc", document, "Content-Type: application/pdf\r\n");
    const QString address = server.url(u"/doc"_s);
    // One address with three kinds of output. The index ties each output to its install and its
    // process in the checks below.
    const QStringList outputs{u"out/doc.pdf"_s, u"out/doc.png"_s, u"out/doc.html"_s};
    TInstall installs[3];
    QProcess processes[3];
    for (int i = 0; i < 3; ++i) {
        QVERIFY(installs[i].setUp("[Settings]\nDelay=1\n"));
        installs[i].start(processes[i], {u"-input"_s, address, u"-output"_s, outputs.at(i)});
    }
    for (QProcess &process : processes)
        QVERIFY(finished(process));
    QVERIFY_EXIT(processes[0], 0);
    // Compared byte for byte: a PDF printed anew from the viewer would look alike and still fail
    // here.
    QCOMPARE(readAll(installs[0].dir.filePath(u"out/doc.pdf"_s)), document);
    QVERIFY_EXIT(processes[1], 0);
    // One picture for each page, numbered from 1 in six digits after the name "doc1".
    QCOMPARE(installs[1].outFiles(),
             (QStringList{u"doc1-000001.png"_s, u"doc1-000002.png"_s, u"doc1-000003.png"_s}));
    // The page's 300 by 200 units become as many pixels, so it is drawn at one pixel to the unit.
    QCOMPARE(QImage(installs[1].dir.filePath(u"out/doc1-000002.png"_s)).size(), QSize(300, 200));
    // The whole of stderr is compared, so the refusal must be the one thing said.
    QCOMPARE(processes[2].readAllStandardError(),
             "glintpage: Failed: " + address.toUtf8() +
                 " could not be loaded: the address serves a file (application/pdf), not a page\n");
    QCOMPARE(processes[2].exitCode(), 1);
    QCOMPARE(installs[2].outFiles(), QStringList());
}

// Ctrl+C in a terminal reaches the whole process group, the second
// rendering process too: the run says it was stopped, and nothing else.
void TestCommandLine::interruptedWhileRasterisingSaysSo() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    QVERIFY(writeAll(install.dir.filePath(u"long.html"_s), LongPage()));
    QProcess process;
    process.setProcessEnvironment(install.environment());
    process.setWorkingDirectory(install.dir.path());
    // A process group of its own, as a command typed in a terminal has.
    process.start(u"setsid"_s,
                  {u"-w"_s, install.program(), u"-input=long.html"_s, u"-output=out/long.png"_s});
    // Ten pictures show that drawing is under way, and with some three hundred pages most are
    // still to come; a signal sent earlier could hit the loading instead. The negative number
    // given to kill below addresses the group, which bears the number of the process started here.
    QTRY_VERIFY_WITH_TIMEOUT(install.outFiles().size() >= 10, 120000);
    // setsid, not a group leader here, makes the group and becomes the program.
    QCOMPARE(::kill(-pid_t(process.processId()), SIGINT), 0);
    QVERIFY(finished(process));
    // An exact comparison, so a complaint from the second process about its own end would fail the
    // test.
    QCOMPARE(process.readAllStandardError(), QByteArray("glintpage: Stopped by SIGINT\n"));
    QCOMPARE(process.exitCode(), 1);
}

void TestCommandLine::visibleAreaIsCapturedHeadless() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\nVisibleAreaOnly=ON\n"));
    QProcess process;
    install.start(process, {u"-input=page.html"_s, u"-output=out/shot.pdf"_s});
    QVERIFY(finished(process));
    QVERIFY_EXIT(process, 0);
    // The visible area is saved as a picture, so the requested shot.pdf comes out as shot.png,
    // with no PDF beside it.
    QCOMPARE(install.outFiles(), QStringList{u"shot.png"_s});
    // The page is painted green: the picture shows it, not a blank view.
    const QImage picture(install.dir.filePath(u"out/shot.png"_s));
    // The test does not set the view's size, so it asks for a plausible minimum, which also keeps
    // the pixel read below inside the picture.
    QVERIFY(picture.width() > 100 && picture.height() > 100);
    // Read five rows above the bottom edge, so the paint must reach down the whole view.
    QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() - 5), QColor(0, 255, 0));
}

void TestCommandLine::loginsOutliveTheProgram_data() {
    QTest::addColumn<QString>("engine");
    // What the embedded engine's own cookie database holds at the last run.
    QTest::addColumn<QString>("database");
    // The request's whole Cookie header, so the order counts: "kept" has the longer path,
    // /account, and goes before "session", whose path is /.
    QTest::addColumn<QByteArray>("sent");
    // The session cookie and the lasting one are sent; the expired one is not.
    const QByteArray both("kept=yes; session=42");
    QTest::newRow("embedded") << u"embedded"_s << u"as written"_s << both;
    QTest::newRow("chromium") << u"chromium"_s << u"as written"_s << both;
    // The engine writes it only every so often: a run that ends soon after a
    // login or a logout can end before it is written.
    QTest::newRow("embedded, the login not written") << u"embedded"_s << u"without the login"_s << both;
    QTest::newRow("chromium, the login not written") << u"chromium"_s << u"without the login"_s << both;
    // The old database still holds session=42 here. The run must go by the logout all the same and
    // send "kept" alone, which the logout did not touch.
    QTest::newRow("embedded, the logout not written")
        << u"embedded"_s << u"without the logout"_s << QByteArray("kept=yes");
}

// A login made in the window's browser (here by a capture with it) is kept in
// the window's profile, and every later capture, with either engine, is sent it.
void TestCommandLine::loginsOutliveTheProgram() {
    QFETCH(QString, engine);
    QFETCH(QString, database);
    QFETCH(QByteArray, sent);
    TLoopbackServer server;
    QVERIFY(server.listen());
    // One cookie of each kind: "session" has no age and so counts as a session cookie, "kept"
    // lasts an hour and is hidden from page scripts, and "gone" has an age of 0 and expires on
    // arrival.
    server.setPage("/login", "<html><head><title>In</title></head><body>logged in</body></html>",
                   "Set-Cookie: session=42; Path=/\r\n"
                   "Set-Cookie: kept=yes; Max-Age=3600; Path=/account; HttpOnly\r\n"
                   "Set-Cookie: gone=1; Max-Age=0; Path=/\r\n");
    // A cookie is replaced when name and path agree, so the logout repeats "session" with the path
    // / and ends it with an age of 0.
    server.setPage("/logout", "<html><head><title>Out</title></head><body>logged out</body></html>",
                   "Set-Cookie: session=; Max-Age=0; Path=/\r\n");
    server.setPage("/account", "<html><head><title>Account</title></head><body>account</body></html>");
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    QByteArray errors;
    // Runs the program to its end and tells whether it exited with 0. Every call uses the same
    // install, and that is how the logins of one run can reach the next; the output file itself is
    // of no interest here.
    const auto capture = [&](const char *path, const QString &used) {
        return install.run({u"--engine="_s + used, u"-input="_s + server.url(QString::fromLatin1(path)),
                            u"-output=out/page.html"_s},
                           &errors) == 0;
    };
    const QString cookies = install.dir.filePath(u"cache/Cookies"_s);
    const QString before = install.dir.filePath(u"Cookies before"_s);
    // The login is made with the embedded engine in every row; the engine under test comes in with
    // the last capture.
    QVERIFY2(capture("/login", u"embedded"_s), errors.constData());
    if (database == u"without the login"_s) {
        // Checked, because a database that was not there to remove would mean the row tests
        // nothing.
        QVERIFY(QFile::remove(cookies));
        // The journal belongs to the file just removed and must not be applied to a later one. It
        // may not exist, so the result is ignored.
        QFile::remove(cookies + u"-journal"_s);
    } else if (database == u"without the logout"_s) {
        // Kept from before the logout and put back after it, so the database looks as if the
        // logout had not been written. The current file is removed first because QFile::copy does
        // not overwrite.
        QVERIFY(QFile::copy(cookies, before));
        QVERIFY2(capture("/logout", u"embedded"_s), errors.constData());
        QVERIFY(QFile::remove(cookies));
        QVERIFY(QFile::copy(before, cookies));
        QFile::remove(cookies + u"-journal"_s);
    }
    QVERIFY2(capture("/account", engine), errors.constData());
    QCOMPARE(server.lastCookie("/account"), sent);
    // The program's own copy of the logins is the owner's alone.
    QVERIFY(QFileInfo::exists(install.dir.filePath(u"cache/Logins"_s)));
    // The mask picks out reading and writing by the group and by others, so the owner's own
    // permissions have no part in the comparison.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(install.dir.filePath(u"cache/Logins"_s)) & others,
             QFileDevice::Permissions());
}

void TestCommandLine::deadDisplayIsNamed() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QProcess process;
    // With the platform choice and the Wayland display gone, the X display named here is the one
    // left to try. The test relies on no X server answering at :97.
    QProcessEnvironment env = install.environment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"DISPLAY"_s, u":97"_s);
    process.setProcessEnvironment(env);
    process.start(install.program(), {});
    QVERIFY(finished(process, 30000));
    QCOMPARE(process.readAllStandardError(),
             QByteArray("glintpage: the display \":97\" cannot be opened.\n"));
    // An abort, which is how Qt itself ends when it finds no usable platform, would show as a
    // crash exit here.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
}

// A page of some three hundred printed pages, printed on a busy machine:
// slow, but it completes.
void TestCommandLine::longPagePrintsOnABusyMachine() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    QVERIFY(writeAll(install.dir.filePath(u"long.html"_s), LongPage()));
    QProcess process;
    {
        // The object lives to the end of this block, so it covers the start and the whole wait and
        // is gone before the PDF is examined.
        const TBusyMachine busy;
        install.start(process, {u"-input=long.html"_s, u"-output=out/long.pdf"_s});
        // 280 seconds leave room for a slow run, yet stay below the five minutes after which Qt
        // Test by default aborts a test function.
        QVERIFY(finished(process, 280000));
    }
    QVERIFY_EXIT(process, 0);
    QPdfDocument pdf;
    QCOMPARE(pdf.load(install.dir.filePath(u"out/long.pdf"_s)), QPdfDocument::Error::None);
    // A lower bound and not an exact count, because the number of pages depends on how the text is
    // laid out; a print cut short would still fall below it.
    QVERIFY2(pdf.pageCount() > 100, qPrintable(QString::number(pdf.pageCount())));
}

// Starts the tests with a QCoreApplication, so the test program itself needs no display; each
// program it runs gets its own environment. The include after it is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
