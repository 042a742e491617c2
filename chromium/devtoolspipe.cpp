#include "chromium/devtoolspipe.h"

#include "app/partfile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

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

// How long a closing Chromium is given before it is killed.
constexpr int kCloseGraceMs = 3000;

// The longest message taken from Chromium: a picture of a whole page or an
// archive of one comes within it; an endless one is not held in memory.
constexpr qsizetype kMaxMessage = qsizetype(128) << 20;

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

// The protocol's cookie parameters. A host key without a leading dot is
// the host's alone, which the protocol sets through an address, not a domain.
QJsonArray cookieParams(const QList<QNetworkCookie> &cookies) {
    QJsonArray params;
    for (const QNetworkCookie &cookie : cookies) {
        QJsonObject param{{u"name"_s, QString::fromUtf8(cookie.name())},
                          {u"value"_s, QString::fromUtf8(cookie.value())},
                          {u"path"_s, cookie.path().isEmpty() ? u"/"_s : cookie.path()},
                          {u"secure"_s, cookie.isSecure()},
                          {u"httpOnly"_s, cookie.isHttpOnly()}};
        if (cookie.domain().startsWith(u'.'))
            param.insert(u"domain"_s, cookie.domain());
        else
            param.insert(u"url"_s, QString((cookie.isSecure() ? u"https://"_s : u"http://"_s) +
                                           cookie.domain() + param.value(u"path"_s).toString()));
        if (!cookie.isSessionCookie())
            param.insert(u"expires"_s, double(cookie.expirationDate().toSecsSinceEpoch()));
        switch (cookie.sameSitePolicy()) {
        case QNetworkCookie::SameSite::None:
            param.insert(u"sameSite"_s, u"None"_s);
            break;
        case QNetworkCookie::SameSite::Lax:
            param.insert(u"sameSite"_s, u"Lax"_s);
            break;
        case QNetworkCookie::SameSite::Strict:
            param.insert(u"sameSite"_s, u"Strict"_s);
            break;
        case QNetworkCookie::SameSite::Default:
            break;
        }
        params.append(param);
    }
    return params;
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

TDevToolsPipe::TDevToolsPipe(TChromiumLaunch launch, QObject *parent)
    : QObject(parent), FLaunch(std::move(launch)) {}

TDevToolsPipe::~TDevToolsPipe() {
    if (FPid <= 0)
        return;
    // Asked to close, as a browser window is closed; killed if it does not.
    const QByteArray close =
        QJsonDocument(QJsonObject{{u"id"_s, FNextId++}, {u"method"_s, u"Browser.close"_s}})
            .toJson(QJsonDocument::Compact) +
        '\0';
    [[maybe_unused]] const ssize_t sent = ::send(FIn, close.constData(), size_t(close.size()), MSG_NOSIGNAL);
    if (!waitForExit(FPid, kCloseGraceMs)) {
        ::kill(pid_t(FPid), SIGKILL);
        waitForExit(FPid, kCloseGraceMs);
    }
    // What it started and left behind goes with it.
    ::kill(-pid_t(FPid), SIGKILL);
    FPid = 0;
    closeAll();
}

QString TDevToolsPipe::DefaultExecutable() {
    const QString named = qEnvironmentVariable("GLINTPAGE_CHROMIUM");
    if (!named.isEmpty())
        return named;
    return QStandardPaths::findExecutable(u"chromium"_s);
}

QString TDevToolsPipe::UnattendedExecutable() {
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

QString TDevToolsPipe::VersionOf(const QString &executable) {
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

bool TDevToolsPipe::start(QString *error) {
    if (FPid > 0)
        return true;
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

    int commands[2];
    int replies[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) {
        *error = u"Chromium cannot be started: %1"_s.arg(SystemErrorText(errno));
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies) != 0) {
        *error = u"Chromium cannot be started: %1"_s.arg(SystemErrorText(errno));
        ::close(commands[0]);
        ::close(commands[1]);
        return false;
    }
    const int childIn = aboveFour(commands[1]);
    const int childOut = aboveFour(replies[1]);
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
        ::close(commands[0]);
        ::close(replies[0]);
        *error = u"Chromium cannot be started: %1"_s.arg(SystemErrorText(errno));
        return false;
    }
    FPid = pid;
    FIn = commands[0];
    FOut = replies[0];
    ::fcntl(FIn, F_SETFL, ::fcntl(FIn, F_GETFL) | O_NONBLOCK);
    ::fcntl(FOut, F_SETFL, ::fcntl(FOut, F_GETFL) | O_NONBLOCK);
    FReadNotifier = new QSocketNotifier(FOut, QSocketNotifier::Read, this);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TDevToolsPipe::readable);
    FWriteNotifier = new QSocketNotifier(FIn, QSocketNotifier::Write, this);
    FWriteNotifier->setEnabled(false);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, &TDevToolsPipe::writable);
    // The process's end, not the pipe's: what it started may hold the pipe open.
    FExitFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (FExitFd >= 0) {
        ::fcntl(FExitFd, F_SETFD, FD_CLOEXEC);
        FExitNotifier = new QSocketNotifier(FExitFd, QSocketNotifier::Read, this);
        connect(FExitNotifier, &QSocketNotifier::activated, this, [this] { lost(u"Chromium ended"_s); });
    }
    if (!FDeadlines) {
        FDeadlines = new QTimer(this);
        FDeadlines->setInterval(250);
        connect(FDeadlines, &QTimer::timeout, this, &TDevToolsPipe::checkDeadlines);
    }
    FScanned = 0;
    FAnswered = false;
    if (!FLaunch.cookies.isEmpty()) {
        // The first command: every page is made after it.
        send(u"Storage.setCookies"_s, {{u"cookies"_s, cookieParams(FLaunch.cookies)}}, {},
             [this](const QJsonObject &, const QString &failure) {
                 if (!failure.isEmpty() && FPid > 0)
                     Q_EMIT cookiesRefused(failure);
             });
    }
    return true;
}

void TDevToolsPipe::send(const QString &method, const QJsonObject &params, const QString &sessionId,
                         TReply reply, int deadlineMs) {
    QString error;
    if (!start(&error)) {
        if (reply)
            QMetaObject::invokeMethod(
                this, [reply, error] { reply({}, error); }, Qt::QueuedConnection);
        return;
    }
    const int id = FNextId++;
    QJsonObject message{{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
    if (!sessionId.isEmpty())
        message.insert(u"sessionId"_s, sessionId);
    FReplies.insert(id,
                    {std::move(reply), sessionId, method, QDateTime::currentMSecsSinceEpoch() + deadlineMs});
    if (!FDeadlines->isActive())
        FDeadlines->start();
    FWriteBuffer += QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
    writable();
}

void TDevToolsPipe::probe(int deadlineMs, std::function<void(const QString &error)> done) {
    send(
        u"Browser.getVersion"_s, {}, {},
        [this, deadlineMs, done](const QJsonObject &, const QString &error) {
            // One that answers with a refusal is running, and means it.
            if (!error.isEmpty())
                return done(running() ? u"it refused Browser.getVersion: "_s + error : error);
            send(
                u"Target.createTarget"_s, {{u"url"_s, u"about:blank"_s}}, {},
                [this, done](const QJsonObject &created, const QString &failure) {
                    if (!failure.isEmpty())
                        return done(u"no page can be made: "_s + failure);
                    send(u"Target.closeTarget"_s, {{u"targetId"_s, created.value(u"targetId"_s)}});
                    done(QString());
                },
                deadlineMs);
        },
        deadlineMs);
}

void TDevToolsPipe::writable() {
    while (!FWriteBuffer.isEmpty()) {
        const ssize_t n = ::send(FIn, FWriteBuffer.constData(), size_t(FWriteBuffer.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            FWriteNotifier->setEnabled(true);
            return;
        }
        if (n <= 0) {
            // Told after the call that wrote, as every answer is.
            const QString why = u"Chromium stopped taking commands: %1"_s.arg(SystemErrorText(errno));
            FWriteBuffer.clear();
            if (FWriteNotifier)
                FWriteNotifier->setEnabled(false);
            QMetaObject::invokeMethod(
                this, [this, why] { lost(why); }, Qt::QueuedConnection);
            return;
        }
        FWriteBuffer.remove(0, n);
    }
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(false);
}

void TDevToolsPipe::readable() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(FOut, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0)
            return lost(u"Chromium ended"_s);
        FReadBuffer.append(chunk, n);
        FLastRead = QDateTime::currentMSecsSinceEpoch();
        if (FReadBuffer.size() > kMaxMessage && FReadBuffer.indexOf('\0', FScanned) < 0)
            return lost(u"Chromium sent a message of more than %1 MiB"_s.arg(kMaxMessage >> 20));
    }
    // Each byte is looked at once, however long a message comes in.
    qsizetype start = 0;
    qsizetype end = 0;
    while ((end = FReadBuffer.indexOf('\0', qMax(start, FScanned))) >= 0) {
        const QByteArray message = FReadBuffer.mid(start, end - start);
        start = end + 1;
        FScanned = start;
        dispatch(message);
        // A handler may have lost the connection meanwhile.
        if (FOut < 0)
            return;
    }
    FReadBuffer.remove(0, start);
    FScanned = FReadBuffer.size();
}

void TDevToolsPipe::dispatch(const QByteArray &message) {
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &parsed);
    const QJsonObject object = document.object();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() ||
        (!object.value(u"id"_s).isDouble() && !object.value(u"method"_s).isString()))
        return lost(u"Chromium's answer is not the DevTools protocol: \"%1\""_s.arg(
            QString::fromUtf8(message.left(60))));
    FAnswered = true;
    if (object.contains(u"id"_s)) {
        const TReply reply = FReplies.take(object.value(u"id"_s).toInt()).reply;
        if (!reply)
            return;
        const QJsonObject error = object.value(u"error"_s).toObject();
        reply(object.value(u"result"_s).toObject(),
              error.isEmpty() ? QString() : error.value(u"message"_s).toString(u"the command failed"_s));
        return;
    }
    const QString method = object.value(u"method"_s).toString();
    const QJsonObject params = object.value(u"params"_s).toObject();
    // A page that is gone answers nothing more.
    if (method == u"Target.detachedFromTarget"_s)
        failSession(params.value(u"sessionId"_s).toString(), u"the page was closed"_s);
    Q_EMIT protocolEvent(object.value(u"sessionId"_s).toString(), method, params);
}

void TDevToolsPipe::failSession(const QString &sessionId, const QString &why) {
    if (sessionId.isEmpty())
        return;
    QList<TReply> open;
    for (auto it = FReplies.begin(); it != FReplies.end();) {
        if (it->sessionId == sessionId) {
            open.append(it->reply);
            it = FReplies.erase(it);
        } else {
            ++it;
        }
    }
    for (const TReply &reply : open) {
        if (reply)
            reply({}, why);
    }
}

void TDevToolsPipe::checkDeadlines() {
    if (FReplies.isEmpty())
        return FDeadlines->stop();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A long answer still coming in is an answer: a busy machine may take a
    // while to hand over a picture of a whole page.
    if (!FReadBuffer.isEmpty() && now - FLastRead < 1000)
        return;
    QList<int> late;
    for (auto it = FReplies.cbegin(); it != FReplies.cend(); ++it) {
        if (it->deadline > now)
            continue;
        // The browser itself no longer answers: nothing of it can be trusted.
        if (it->sessionId.isEmpty())
            return lost(u"Chromium did not answer %1 in time"_s.arg(it->method));
        late.append(it.key());
    }
    for (const int id : late) {
        const TPending pending = FReplies.take(id);
        if (pending.reply)
            pending.reply({}, u"the page did not answer %1 in time"_s.arg(pending.method));
    }
}

void TDevToolsPipe::lost(const QString &why) {
    if (FPid <= 0)
        return;
    int status = 0;
    if (!waitForExit(FPid, why == u"Chromium ended"_s ? kCloseGraceMs : 0, &status)) {
        ::kill(pid_t(FPid), SIGKILL);
        waitForExit(FPid, kCloseGraceMs, &status);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    // Why Chromium could not start is said by our child before it became
    // Chromium, or by Chromium in its own output only.
    QString reason = why;
    if (!FAnswered && code == kCannotChangeAccount) {
        reason = u"Chromium cannot be started as the account \"%1\" here"_s.arg(account());
    } else if (!FAnswered && code == kCannotExecute) {
        reason = u"Chromium cannot be started: %1 cannot be run"_s.arg(FLaunch.executable);
    } else if (!FAnswered && logTail(FLaunch.logFile).contains("No usable sandbox")) {
        reason = u"the system gives Chromium no sandbox (user namespaces are off); add --no-sandbox to run "
                 u"it without one"_s;
    } else if (!FAnswered) {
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
    closeAll();
    // The pages hear of it first, and may start Chromium again at once; the
    // commands left open are then answered, for whoever still waits on one.
    const QHash<int, TPending> open = std::exchange(FReplies, {});
    Q_EMIT ended(reason);
    for (const TPending &pending : open) {
        if (pending.reply)
            pending.reply({}, reason);
    }
}

void TDevToolsPipe::closeAll() {
    delete FReadNotifier;
    delete FWriteNotifier;
    delete FExitNotifier;
    FReadNotifier = nullptr;
    FWriteNotifier = nullptr;
    FExitNotifier = nullptr;
    if (FDeadlines)
        FDeadlines->stop();
    for (int *fd : {&FIn, &FOut, &FExitFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    FReadBuffer.clear();
    FScanned = 0;
    FWriteBuffer.clear();
}
