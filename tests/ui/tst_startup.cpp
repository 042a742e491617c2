// Starts the real program as a user would and reads what it leaves behind.

#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A copy of the program in a folder of its own, with a home of its own.
struct TInstall {
    // Tests declare the install before their QProcess. Locals are destroyed in reverse order, so
    // after a failed check the QProcess destructor kills a program that is still running before
    // this folder is removed.
    QTemporaryDir dir;
    QString program() const { return dir.filePath(u"program/glintpage"_s); }
    QString programFolder() const { return dir.filePath(u"program"_s); }
    QString home() const { return dir.filePath(u"home"_s); }
    QString runtime() const { return dir.filePath(u"run"_s); }
    // Holds only because start() sets HOME and removes XDG_CONFIG_HOME.
    QString userDataFolder() const { return home() + u"/.config/QUILLAN/Glintpage"_s; }

    // The folders come first because QFile::copy does not create them. The first step that fails
    // ends the chain with false.
    bool setUp() {
        return QDir().mkpath(programFolder()) && QDir().mkpath(home()) && QDir().mkpath(runtime()) &&
               QFile::copy(QStringLiteral(GLINTPAGE_EXE), program());
    }

    // wrapper: when given, the program is started through unshare with these
    // arguments (which name the program themselves).
    void start(QProcess &process, bool withDisplay = true, const QStringList &wrapper = {}) const {
        // Starts from the tester's own environment, so library paths and the like still reach the
        // program, and then overrides whatever would lead it out of this install.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home());
        // Left set, these two would send settings and cache to the tester's real folders, and
        // userDataFolder() would look in the wrong place.
        env.remove(u"XDG_CONFIG_HOME"_s);
        env.remove(u"XDG_CACHE_HOME"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime());
        // Removed even when a display is wanted: the offscreen platform stands in for it, so no
        // run depends on the tester's desktop or opens windows there.
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        if (withDisplay)
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        else
            env.remove(u"QT_QPA_PLATFORM"_s);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home());
        if (wrapper.isEmpty())
            process.start(program(), {});
        else
            process.start(u"unshare"_s, wrapper);
    }
};

// Finds out by trying to take the lock itself, without waiting. An flock lock belongs to one
// opening of the file, so this separate opening conflicts with a lock the program holds, shared or
// exclusive. If the attempt succeeds, closing the descriptor gives the lock up again.
bool isLockedByRunningCopy(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as not locked, so the check after a stop passes whether
    // the lock file is left behind or removed.
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// True only for an orderly end with exit code 0. A program that dies from the signal's default
// action is reported as CrashExit and gives false, so a true result shows that the signal was
// handled.
bool stop(QProcess &process, int signalNumber = SIGTERM) {
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    // A ceiling for a hang, generous for a busy machine.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writableProgramFolderHoldsSettings();
    void leftOverProbeUsesUserFolder();
    void readOnlyProgramFolderUsesUserFolder();
    void twoCopiesRunSideBySide();
    void noDisplayIsSaidPlainly();
    void signalsCloseThroughTheHandshake_data();
    void signalsCloseThroughTheHandshake();
    void missingEngineMeansNoWindow();
};

void TestStartup::writableProgramFolderHoldsSettings() {
    TInstall install;
    QVERIFY(install.setUp());
    QProcess process;
    install.start(process);
    const QString settings = install.programFolder() + u"/settings.ini"_s;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settings), 30000);
    // The file can exist before its text is complete, so the content gets a wait of its own. The
    // expected bytes begin with a UTF-8 byte order mark, and the colon stands before the equals
    // sign.
    QTRY_COMPARE_WITH_TIMEOUT(
        readAll(settings),
        "\xEF\xBB\xBF[Settings]\nDestinationDirectory:=" + install.home().toUtf8() + "/Desktop\n\n", 10000);
    QVERIFY(isLockedByRunningCopy(install.runtime() + u"/QUILLAN_Glintpage"_s));
    // The same file name, when it is there before the start, changes the outcome in
    // leftOverProbeUsesUserFolder(), so a run must not leave it behind for the next one.
    QVERIFY(!QFile::exists(install.programFolder() + u"/chk.tmp"_s));
    QVERIFY(!QFile::exists(install.home() + u"/.config/QUILLAN"_s));
    // The engine keeps its log beside the executable too, at the informational level.
    QTRY_VERIFY_WITH_TIMEOUT(
        readAll(install.programFolder() + u"/debug.log"_s).contains(" INFO qt.webengine"), 10000);
    QVERIFY2(stop(process), process.readAllStandardError().constData());
    QVERIFY(!isLockedByRunningCopy(install.runtime() + u"/QUILLAN_Glintpage"_s));
}

void TestStartup::leftOverProbeUsesUserFolder() {
    TInstall install;
    QVERIFY(install.setUp());
    // The folder stays writable here. The empty file left in it is alone enough to move the
    // settings to the user's folder.
    QFile probe(install.programFolder() + u"/chk.tmp"_s);
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    QProcess process;
    install.start(process);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.userDataFolder() + u"/settings.ini"_s), 30000);
    QVERIFY(!QFile::exists(install.programFolder() + u"/settings.ini"_s));
    QVERIFY2(stop(process), process.readAllStandardError().constData());
}

void TestStartup::readOnlyProgramFolderUsesUserFolder() {
    TInstall install;
    QVERIFY(install.setUp());
    // The program folder on a read-only mount, in a mount namespace of the
    // program's own: read-only for root as much as for a user.
    QProcess process;
    // After the script, sh takes the program as $0 and the folder as $1. The folder is first bound
    // onto itself so that there is a mount of its own to turn read-only. unshare runs sh in its
    // own process and exec replaces sh, so processId() is the program's and stop() signals the
    // right one.
    install.start(process, true,
                  {u"--map-root-user"_s, u"--mount"_s, u"sh"_s, u"-c"_s,
                   u"mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 77; exec \"$0\""_s,
                   install.program(), install.programFolder()});
    // The wait also ends when the process does, so a system that refuses the mount reaches the
    // skip below instead of timing out here.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.userDataFolder() + u"/settings.ini"_s) ||
                                 process.state() == QProcess::NotRunning,
                             30000);
    if (process.state() == QProcess::NotRunning && process.exitCode() == 77)
        QSKIP("no mount namespace can be made here");
    QVERIFY(!QFile::exists(install.programFolder() + u"/settings.ini"_s));
    QVERIFY2(stop(process), process.readAllStandardError().constData());
}

void TestStartup::twoCopiesRunSideBySide() {
    TInstall install;
    QVERIFY(install.setUp());
    QProcess first;
    QProcess second;
    install.start(first);
    // The settings file shows that the first copy is past its start-up, so the second one really
    // meets a running copy.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.programFolder() + u"/settings.ini"_s), 30000);
    install.start(second);
    QVERIFY(second.waitForStarted());
    // The second copy is not refused: it is still running a moment later.
    QTest::qWait(1500);
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(stop(second), second.readAllStandardError().constData());
    // The second copy's exit must not release the lock while the first still runs.
    QVERIFY(isLockedByRunningCopy(install.runtime() + u"/QUILLAN_Glintpage"_s));
    QVERIFY2(stop(first), first.readAllStandardError().constData());
}

void TestStartup::noDisplayIsSaidPlainly() {
    TInstall install;
    QVERIFY(install.setUp());
    QProcess process;
    // With false no platform is named and both display variables are gone, so the program must
    // give up by itself: exit code 1, a message on stderr and no settings written.
    install.start(process, false);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("no display found"));
    QVERIFY(!QFile::exists(install.programFolder() + u"/settings.ini"_s));
}

void TestStartup::signalsCloseThroughTheHandshake_data() {
    // The column type must match the type named in QFETCH, hence the int() around each signal.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestStartup::signalsCloseThroughTheHandshake() {
    QFETCH(int, signalNumber);
    TInstall install;
    QVERIFY(install.setUp());
    QProcess process;
    install.start(process);
    // The browser exists once its profile has made its folder: the close then waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(install.programFolder() + u"/cache/Local Storage"_s).isDir(), 30000);
    // The result is kept and stderr read before any check, because readAllStandardError() empties
    // the buffer and the later checks all need the same text.
    const bool stopped = stop(process, signalNumber);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(stopped, errors.constData());
    // stderr holds the program's own lines; the engine's go to its log.
    for (const QByteArray &line : errors.split('\n'))
        QVERIFY2(line.isEmpty() || line.startsWith("glintpage: "), errors.constData());
    QVERIFY2(errors.contains("glintpage: Stopped by SIG"), errors.constData());
    const QByteArray log = readAll(install.programFolder() + u"/debug.log"_s);
    // Checked both ways: the line must be in the log when running as root and must be absent
    // otherwise.
    QCOMPARE(log.contains("sandbox is off"), ::geteuid() == 0);
    QVERIFY2(!log.contains("still not deleted"), log.constData());
}

void TestStartup::missingEngineMeansNoWindow() {
    TInstall install;
    QVERIFY(install.setUp());
    QProcess process;
    // start() builds its own environment and could not pass on the engine path, so this test sets
    // one up by hand.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing creates the folder "missing", so this path leads to no file.
    env.insert(u"QTWEBENGINEPROCESS_PATH"_s, install.dir.filePath(u"missing/QtWebEngineProcess"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, install.home());
    process.setProcessEnvironment(env);
    process.start(install.program(), {});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(process.exitCode() != 0);
    QVERIFY(process.readAllStandardError().contains("browser engine cannot start"));
    QVERIFY(!QFile::exists(install.programFolder() + u"/settings.ini"_s));
}

// The test itself needs no GUI application. The windows belong to the child process, which gets
// its platform through its environment.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
