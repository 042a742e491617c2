// The command line: how it is read, and unattended captures by the real program.

#include "testfiles.h"
#include "ui/commandline.h"

#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

// A copy of the program in a folder of its own, with a home of its own.
struct TInstall {
    QTemporaryDir dir;
    QString program() const { return dir.filePath(u"glintpage"_s); }
    bool setUp(const QByteArray &settings) {
        return QFile::copy(QStringLiteral(GLINTPAGE_EXE), program()) &&
               writeAll(dir.filePath(u"settings.ini"_s), settings) &&
               writeAll(dir.filePath(u"page.html"_s),
                        "<html><head><title>Capture Me</title></head>"
                        "<body style='background:#00ff00'><p>Hello</p></body></html>");
    }
    void start(QProcess &process, const QStringList &arguments) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, dir.filePath(u"home"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(program(), arguments);
    }
};

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void capturesUnattended_data();
    void capturesUnattended();
    void twoCapturesIntoOneFolder();
    void invalidCommandLineKeepsTheWindowOpen();
    void stoppedRunExitsWithError();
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
    QTest::newRow("output before input") << QStringList{u"-output=/s/a.pdf"_s, u"-input=/p/a.html"_s} << false
                                         << QString() << u"/s/a.pdf -input=/p/a.html"_s;
    QTest::newRow("only input") << QStringList{u"-input=/p/a.html"_s} << false << u"/p/a.html"_s << QString();
    QTest::newRow("only output") << QStringList{u"-output=/s/a.pdf"_s} << false << QString() << u"/s/a.pdf"_s;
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
}

void TestCommandLine::parse() {
    QFETCH(QStringList, parameters);
    QFETCH(bool, valid);
    QFETCH(QString, input);
    QFETCH(QString, output);
    const TCommandLine cmd = ParseCommandLine(parameters);
    QCOMPARE(cmd.present, !parameters.isEmpty());
    QCOMPARE(cmd.valid, valid);
    QCOMPARE(cmd.input, input);
    QCOMPARE(cmd.output, output);
}

void TestCommandLine::capturesUnattended_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("written");
    QTest::newRow("PDF, absolute paths")
        << QStringList{u"-input"_s, u"<dir>/page.html"_s, u"-output"_s, u"<dir>/out/shot.pdf"_s}
        << u"out/shot.pdf"_s;
    QTest::newRow("HTML, relative paths, equals form")
        << QStringList{u"-input=page.html"_s, u"-output=out/page.html"_s} << u"out/page.html"_s;
    QTest::newRow("unknown extension keeps the stored format")
        << QStringList{u"-input=page.html"_s, u"-output=out/picture.jpg"_s} << u"out/picture.pdf"_s;
}

void TestCommandLine::capturesUnattended() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    for (QString &a : arguments)
        a.replace(u"<dir>"_s, install.dir.path());
    QProcess process;
    install.start(process, arguments);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());
    const QString path = install.dir.filePath(written);
    QVERIFY2(QFile::exists(path), qPrintable(QDir(install.dir.filePath(u"out"_s)).entryList().join(u", "_s)));
    if (path.endsWith(u".html"_s)) {
        QVERIFY(readAll(path).startsWith("\xEF\xBB\xBF<html><head><title>Capture Me</title>"));
    } else {
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 1);
    }
    const QByteArray settings = readAll(install.dir.filePath(u"settings.ini"_s));
    QVERIFY(settings.contains("OutputFilename=Custom\n"));
    QVERIFY(settings.contains(
        QByteArray("DestinationDirectory:=" + install.dir.filePath(u"out"_s).toUtf8() + "\n")));
}

void TestCommandLine::twoCapturesIntoOneFolder() {
    TInstall first;
    TInstall second;
    QVERIFY(first.setUp("[Settings]\nDelay=1\n"));
    QVERIFY(second.setUp("[Settings]\nDelay=1\n"));
    QTemporaryDir out;
    const QStringList arguments{u"-input"_s, first.dir.filePath(u"page.html"_s), u"-output"_s,
                                out.filePath(u"shot.pdf"_s)};
    QProcess a;
    QProcess b;
    first.start(a, arguments);
    second.start(b, arguments);
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QStringList made = QDir(out.path()).entryList(QDir::Files);
    made.sort();
    QCOMPARE(made, (QStringList{u"shot (2).pdf"_s, u"shot.pdf"_s}));
    for (const QString &name : made) {
        QPdfDocument pdf;
        QCOMPARE(pdf.load(out.filePath(name)), QPdfDocument::Error::None);
    }
}

void TestCommandLine::invalidCommandLineKeepsTheWindowOpen() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QProcess process;
    install.start(process, {u"-output=x.pdf"_s, u"-input=page.html"_s});
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += process.readAllStandardError()).contains("Invalid Command Line Arguments!"), 30000);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

void TestCommandLine::stoppedRunExitsWithError() {
    TInstall install;
    // Without a display there is no picture of the visible area: the run stops, and says so.
    QVERIFY(install.setUp("[Settings]\nDelay=1\nVisibleAreaOnly=ON\n"));
    QProcess process;
    install.start(process, {u"-input=page.html"_s, u"-output=out/shot.pdf"_s});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QDir(install.dir.filePath(u"out"_s)).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
