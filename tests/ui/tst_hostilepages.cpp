// Unattended runs of the real program on pages and machines that fight back:
// a script that never yields, dialogs nobody can answer, a full disk.

#include "testfiles.h"
#include "tinstall.h"
#include "tloopbackserver.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class TestHostilePages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printThatNeverEndsNeverCrashes_data();
    void printThatNeverEndsNeverCrashes();
    void fullDiskLeavesNoShortFile();
    void pageDialogsAreAnsweredHeadless();
    void browserQuestionsAreRefusedOnTheCommandLine_data();
    void browserQuestionsAreRefusedOnTheCommandLine();
};

void TestHostilePages::printThatNeverEndsNeverCrashes_data() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("embedded") << u"embedded"_s;
    QTest::newRow("chromium") << u"chromium"_s;
}

void TestHostilePages::printThatNeverEndsNeverCrashes() {
    QFETCH(QString, engine);
    // A page whose script never yields once its print has begun: the print
    // never ends, whatever the machine's speed.
    const QByteArray hang = "<html><head><title>Hang</title></head><body><p>hang</p><script>"
                            "window.addEventListener('beforeprint', function() { for (;;) {} });"
                            "</script></body></html>";
    // The print is given up only after minutes (the sequencer's tests count
    // those ticks; the batch's time-out gives a real print up): here it ends
    // by SIGTERM once the print is under way (its part file is there).
    TInstall terminated;
    QVERIFY(terminated.setUp("[Settings]\nDelay=1\n"));
    QVERIFY(writeAll(terminated.dir.filePath(u"hang.html"_s), hang));
    QProcess a;
    terminated.start(a, {u"--engine="_s + engine, u"-input=hang.html"_s, u"-output=out/hang.pdf"_s});
    QTRY_VERIFY_WITH_TIMEOUT(!terminated.outFiles().isEmpty(), 60000);
    ::kill(pid_t(a.processId()), SIGTERM);
    QVERIFY(finished(a));
    QVERIFY_EXIT(a, 1);
    QCOMPARE(terminated.outFiles(), QStringList());
}

void TestHostilePages::fullDiskLeavesNoShortFile() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    // Large in its source, small when drawn: the window's run prints every page first.
    QVERIFY(writeAll(install.dir.filePath(u"big.html"_s),
                     "<html><head><title>Big</title></head><body><p>big</p><div hidden>" +
                         QByteArray(300000, 'x') + "</div></body></html>"));
    QVERIFY(QDir().mkpath(install.dir.filePath(u"out"_s)));
    // A 64 KiB file system over the destination, in a mount namespace of
    // the program's own (an unprivileged user gets one with a user namespace).
    QProcess process;
    process.setProcessEnvironment(install.environment());
    process.setWorkingDirectory(install.dir.path());
    // Root needs no user namespace. In one, the program is root but Chromium
    // cannot be given an account of its own, which it then says (and fails
    // the page); the embedded engine hands the file writer the same page.
    const bool root = ::geteuid() == 0;
    const QStringList namespaces =
        root ? QStringList{u"--mount"_s} : QStringList{u"--map-root-user"_s, u"--mount"_s};
    process.start(u"unshare"_s,
                  namespaces + QStringList{u"sh"_s, u"-c"_s,
                                           u"mount -t tmpfs -o size=64k tmpfs out || exit 77; "
                                           "\"$0\" \"$1\" -input=big.html -output=out/big.html; rc=$?; "
                                           "ls -A out; exit $rc"_s,
                                           install.program(),
                                           root ? u"--engine=chromium"_s : u"--engine=embedded"_s});
    QVERIFY(finished(process));
    if (process.exitCode() == 77)
        QSKIP("no mount namespace can be made here");
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 1);
    const QByteArray expected = "glintpage: Failed: the HTML file could not be written to " +
                                install.dir.filePath(u"out/big.html"_s).toUtf8() +
                                ": No space left on device\n";
    QVERIFY2(errors.contains(expected), errors.constData());
    // Nothing is left in the destination: no short file, no part file.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void TestHostilePages::pageDialogsAreAnsweredHeadless() {
    TInstall install;
    QVERIFY(install.setUp("[Settings]\nDelay=1\n"));
    QVERIFY(writeAll(install.dir.filePath(u"dialogs.html"_s),
                     "<html><head><title>Dialogs</title></head><body><p id=r></p><script>"
                     "alert('hello');"
                     "document.getElementById('r').textContent = 'confirm=' + confirm('sure?') +"
                     " ' prompt=' + prompt('name?', 'x');"
                     "</script></body></html>"));
    QProcess process;
    install.start(process, {u"-input=dialogs.html"_s, u"-output=out/dialogs.html"_s});
    QVERIFY(finished(process));
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(errors.contains("glintpage: The page's alert \"hello\" was answered with OK\n"),
             errors.constData());
    QVERIFY(errors.contains("glintpage: The page's confirm \"sure?\" was answered with Cancel\n"));
    QVERIFY(errors.contains("glintpage: The page's prompt \"name?\" was answered with Cancel\n"));
    QVERIFY(readAll(install.dir.filePath(u"out/dialogs.html"_s)).contains("confirm=false prompt=null"));
}

void TestHostilePages::browserQuestionsAreRefusedOnTheCommandLine_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("permissionTold");
    QTest::newRow("embedded") << u"embedded"_s << true;
    // The system's Chromium refuses a page's questions itself when headless,
    // and tells no driver of them.
    QTest::newRow("chromium") << u"chromium"_s << false;
}

void TestHostilePages::browserQuestionsAreRefusedOnTheCommandLine() {
    QFETCH(QString, engine);
    QFETCH(bool, permissionTold);
    // A page that starts a download and asks for the camera while nobody watches.
    TLoopbackServer server;
    QVERIFY(server.listen());
    server.setDownload("/file", "report.bin", QByteArray(1000, 'x'), true);
    server.setPage("/asks",
                   "<html><head><title>Asks</title></head><body><script>"
                   "const a = document.createElement('a'); a.href = '/file'; a.download = 'report.bin';"
                   "document.body.appendChild(a); a.click();"
                   "navigator.mediaDevices.getUserMedia({video: true})"
                   ".then(() => document.title = 'granted', () => document.title = 'denied');"
                   "</script></body></html>");
    TInstall install;
    // The refusal comes within the delay also on a busy machine.
    QVERIFY(install.setUp("[Settings]\nDelay=5\nAllowDownloads=1\n"));
    QProcess process;
    QProcessEnvironment env = install.environment();
    env.insert(u"QTWEBENGINE_CHROMIUM_FLAGS"_s, u"--use-fake-device-for-media-stream"_s);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(install.dir.path());
    process.start(install.program(), {u"--engine="_s + engine, u"-input="_s + server.url(u"/asks"_s),
                                      u"-output=out/asks.html"_s});
    QVERIFY(finished(process));
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, errors.constData());
    QVERIFY2(
        errors.contains("glintpage: The download of \"report.bin\" was refused: nobody can confirm it during "
                        "a run.\n"),
        errors.constData());
    const QByteArray refused =
        "glintpage: " + server.url(u"/"_s).toUtf8() +
        " was refused access to camera, microphone or screen: nobody can answer during a run.\n";
    QVERIFY2(errors.contains(refused) == permissionTold, errors.constData());
    const QByteArray saved = readAll(install.dir.filePath(u"out/asks.html"_s));
    QVERIFY2(saved.contains("<title>denied</title>"),
             QByteArray(saved.left(300) + "\n" + errors).constData());
    QCOMPARE(QDir(install.dir.filePath(u"home"_s)).entryList({u"report.bin*"_s}, QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestHostilePages)
#include "tst_hostilepages.moc"
