#include "chromium/chromiumprocess.h"

#include "app/partfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

extern char **environ;

namespace {

// How the child tells it did not become Chromium, as a shell does.
constexpr int kCannotChangeAccount = 126;
constexpr int kCannotExecute = 127;

// How long a Chromium that is killed is waited for.
constexpr int kKillWaitMs = 3000;

// What of the program's environment Chromium gets: its language, its time
// zone and where programs are; nothing a secret could be kept in.
bool passedOn(const QByteArray &entry) {
    static const char *const kept[] = {"PATH=", "LANG=", "LANGUAGE=", "LC_", "TZ=", "TZDIR=", "FONTCONFIG_"};
    return std::any_of(std::begin(kept), std::end(kept),
                       [&entry](const char *prefix) { return entry.startsWith(prefix); });
}

// A descriptor of ours that is not 0 to 4, which the child's are made from.
int aboveFour(int fd) {
    if (fd > 4)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 5);
    ::close(fd);
    return moved;
}

bool waitForExit(qint64 pid, int ms, int *status = nullptr) {
    QElapsedTimer clock;
    clock.start();
    int ignored = 0;
    if (!status)
        status = &ignored;
    for (;;) {
        const pid_t done = ::waitpid(pid_t(pid), status, WNOHANG);
        if (done == pid_t(pid) || (done < 0 && errno == ECHILD))
            return true;
        if (clock.elapsed() >= ms)
            return false;
        ::usleep(10000);
    }
}

// The end of a log file, where a program that just ended wrote last, from
// where it began writing.
QByteArray logTail(const QString &path, qint64 from = 0) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(qMax<qint64>(from, log.size() - 16384));
    return log.readAll();
}

QString lastLine(const QByteArray &tail) {
    const QList<QByteArray> lines = tail.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.constLast()).trimmed().left(300);
}

} // namespace

TChromiumProcess::TChromiumProcess(TChromiumLaunch launch, QObject *parent)
    : QObject(parent), FLaunch(std::move(launch)) {}

TChromiumProcess::~TChromiumProcess() {
    if (FPid > 0)
        end(QString(), 0, true);
}

QString TChromiumProcess::DefaultExecutable() {
    const QString named = qEnvironmentVariable("GLINTPAGE_CHROMIUM");
    if (!named.isEmpty())
        return named;
    return QStandardPaths::findExecutable(u"chromium"_s);
}

QString TChromiumProcess::UnattendedExecutable() {
    if (qEnvironmentVariableIsSet("GLINTPAGE_CHROMIUM"))
        return DefaultExecutable();
    // Debian's command is a script that runs this binary and stays as its
    // parent: started itself, the shell is our child, and ends with us.
    const QString binary = u"/usr/lib/chromium/chromium-headless-shell"_s;
    if (QFileInfo(binary).isExecutable())
        return binary;
    const QString shell = QStandardPaths::findExecutable(u"chromium-headless-shell"_s);
    return shell.isEmpty() ? DefaultExecutable() : shell;
}

QString TChromiumProcess::VersionOf(const QString &executable) {
    if (executable.isEmpty())
        return {};
    QProcess process;
    process.start(executable, {u"--version"_s});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // "Chromium 156.0.8078.149 built on Debian GNU/Linux 12 (bookworm)"
    const QStringList words = QString::fromUtf8(process.readAllStandardOutput()).simplified().split(u' ');
    return words.size() >= 2 && words.at(0) == u"Chromium"_s ? words.at(0) + u' ' + words.at(1) : QString();
}

bool TChromiumProcess::start(int *commands, int *replies, QString *error) {
    if (!FLaunch.refused.isEmpty()) {
        *error = FLaunch.refused;
        return false;
    }
    if (FLaunch.executable.isEmpty()) {
        *error = u"no system Chromium was found (the chromium package, or GLINTPAGE_CHROMIUM)"_s;
        return false;
    }
    const TChromiumAccount &account = FLaunch.account;
    const bool drop = !account.name.isEmpty();

    // Everything the child needs is made before it is forked: after the fork
    // only calls that are safe in a copy of a threaded process are made.
    QList<QByteArray> arguments{
        QFile::encodeName(FLaunch.executable), "--headless", "--remote-debugging-pipe",
        "--user-data-dir=" + QFile::encodeName(FLaunch.profileFolder), "--no-first-run",
        "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
        "--disable-sync",
        // Its crash reporter would outlive it, detached from the program.
        "--disable-breakpad", "--disable-crash-reporter",
        // Each window's address bar makes its pop-up ahead, as pages of its
        // own that keep a renderer busy: nobody types here.
        "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup", "--disable-quic", "--disable-gpu",
        "--mute-audio", "about:blank"};
    if (FLaunch.noSandbox)
        arguments.insert(1, "--no-sandbox");
    QList<QByteArray> environment;
    for (char **e = environ; *e; ++e) {
        if (passedOn(QByteArray(*e)))
            environment.append(QByteArray(*e));
    }
    // The account's own folders would be another user's, and the program's
    // temporary folder may be out of its reach: the run folder holds them.
    const QByteArray home = QFile::encodeName(FLaunch.runFolder);
    const QByteArray temporary = home + "/tmp";
    if (::mkdir(temporary.constData(), 0700) == 0 && drop &&
        ::chown(temporary.constData(), account.uid, account.gid) != 0) {
        *error = u"Chromium's temporary folder cannot be given to \"%1\": %2"_s.arg(account.name,
                                                                                    SystemErrorText(errno));
        return false;
    }
    environment << "HOME=" + home << "XDG_CONFIG_HOME=" + home + "/config"
                << "XDG_CACHE_HOME=" + home + "/cache"
                << "TMPDIR=" + temporary;
    std::vector<char *> argv;
    for (QByteArray &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (QByteArray &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int commandPair[2];
    int replyPair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commandPair) != 0) {
        *error = u"Chromium cannot be started: %1"_s.arg(SystemErrorText(errno));
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replyPair) != 0) {
        *error = u"Chromium cannot be started: %1"_s.arg(SystemErrorText(errno));
        ::close(commandPair[0]);
        ::close(commandPair[1]);
        return false;
    }
    const int childIn = aboveFour(commandPair[1]);
    const int childOut = aboveFour(replyPair[1]);
    QDir().mkpath(QFileInfo(FLaunch.logFile).absolutePath());
    const int log = aboveFour(::open(QFile::encodeName(FLaunch.logFile).constData(),
                                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    const int nothing = aboveFour(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    FLogStart = QFileInfo(FLaunch.logFile).size();
    const pid_t parent = ::getpid();
    const uid_t uid = drop ? account.uid : 0;
    const gid_t gid = drop ? account.gid : 0;

    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own, ended whole with it.
        ::setpgid(0, 0);
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(kCannotChangeAccount);
        // Chromium ends with the program, however the program ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(125);
        ::dup2(nothing, 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::dup2(childIn, 3);
        ::dup2(childOut, 4);
        if (::chdir(home.constData()) != 0)
            ::_exit(124);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(kCannotExecute);
    }
    ::close(childIn);
    ::close(childOut);
    if (log >= 0)
        ::close(log);
    ::close(nothing);
    if (pid < 0) {
        ::close(commandPair[0]);
        ::close(replyPair[0]);
        *error = u"Chromium cannot be started: %1"_s.arg(SystemErrorText(errno));
        return false;
    }
    FPid = pid;
    *commands = commandPair[0];
    *replies = replyPair[0];
    // The process's end, not the pipe's: what it started may hold the pipe open.
    FExitFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (FExitFd >= 0) {
        ::fcntl(FExitFd, F_SETFD, FD_CLOEXEC);
        FExitNotifier = new QSocketNotifier(FExitFd, QSocketNotifier::Read, this);
        connect(FExitNotifier, &QSocketNotifier::activated, this, [this] {
            FExitNotifier->setEnabled(false);
            Q_EMIT exited();
        });
    }
    return true;
}

QString TChromiumProcess::end(const QString &why, int graceMs, bool answered) {
    if (FPid <= 0)
        return why;
    int status = 0;
    if (!waitForExit(FPid, graceMs, &status)) {
        ::kill(pid_t(FPid), SIGKILL);
        waitForExit(FPid, kKillWaitMs, &status);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    // Why Chromium could not start is said by our child before it became
    // Chromium, or by Chromium in its own output only.
    QString reason = why;
    if (!answered && code == kCannotChangeAccount) {
        reason = u"Chromium cannot be started as the account \"%1\" here"_s.arg(FLaunch.account.name);
    } else if (!answered && code == kCannotExecute) {
        reason = u"Chromium cannot be started: %1 cannot be run"_s.arg(FLaunch.executable);
    } else if (!answered && logTail(FLaunch.logFile).contains("No usable sandbox")) {
        reason = u"the system gives Chromium no sandbox (user namespaces are off); add --no-sandbox to run "
                 u"it without one"_s;
    } else if (!answered) {
        // What a Chromium that never answered said last is all there is to go by.
        QStringList said;
        if (WIFEXITED(status))
            said << u"exit code %1"_s.arg(code);
        else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
            said << u"ended by signal %1"_s.arg(WTERMSIG(status));
        if (const QString last = lastLine(logTail(FLaunch.logFile, FLogStart)); !last.isEmpty())
            said << u"its last line: "_s + last;
        if (!said.isEmpty())
            reason += u" ("_s + said.join(u"; "_s) + u')';
    }
    ::kill(-pid_t(FPid), SIGKILL);
    FPid = 0;
    // This may run inside the notifier's own signal.
    if (FExitNotifier) {
        FExitNotifier->setEnabled(false);
        std::exchange(FExitNotifier, nullptr)->deleteLater();
    }
    if (FExitFd >= 0)
        ::close(std::exchange(FExitFd, -1));
    return reason;
}
