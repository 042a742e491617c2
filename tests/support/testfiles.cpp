#include "testfiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A write that stores fewer bytes than given counts as a failure, even though the file then
    // exists.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// done() is asked before the first wait, so a condition that already holds needs no further
// signal. It is asked once more at the time-out, as it may have come true without one.
bool waitUntil(QSignalSpy &spy, const std::function<bool()> &done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // The wait is at least 1 ms, because the remaining time can reach 0 between the check and
        // the call.
        if (deadline.hasExpired() || !spy.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return done();
    }
    return true;
}

TFileSizeLimit::TFileSizeLimit(qint64 bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    FSaved[0] = limit.rlim_cur;
    FSaved[1] = limit.rlim_max;
    // Without this the kernel ends the process instead of failing the write.
    ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. A process without privileges may raise that again up to the
    // hard limit, which the destructor relies on; a lowered hard limit would stay.
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
    const rlimit limit{FSaved[0], FSaved[1]};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TBoxAnswer::TBoxAnswer(const QString &caption) {
    FTimer.setInterval(20);
    // A modal box blocks the code that opened it but runs an event loop of its own, so this timer
    // still fires there. A modal widget that is not a message box is left alone.
    connect(&FTimer, &QTimer::timeout, this, [this, caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The box is recorded before it is answered, since the click may close it and let the
        // waiting code go on.
        texts.append(box->windowTitle() + u'|' + box->text());
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        // A second loop, because it returns at the match: in a single loop the captions after the
        // chosen button would be lost.
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == caption) {
                b->click();
                return;
            }
        }
        box->reject();
    });
    FTimer.start();
}

bool MakePdf(const QString &path, const QList<QSizeF> &pages) {
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the page sizes serve as drawing
    // coordinates unchanged. Without margins the origin is the corner of the sheet.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF());
    // The first page takes its size when the painter starts, so it is set before that, and each
    // later size before its newPage(). The list must hold at least one size.
    writer.setPageSize(QPageSize(pages.first(), QPageSize::Point));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pages[i], QPageSize::Point));
            writer.newPage();
        }
        painter.fillRect(QRectF(QPointF(0, 0), pages[i] / 2), QColor(0, 0, 255));
    }
    return painter.end();
}

QByteArray LongPage() {
    QByteArray page = "<html><head><title>Long</title></head><body>";
    for (int i = 0; i < 9000; ++i)
        page += "<p>Paragraph " + QByteArray::number(i) + " of a document of some three hundred pages.</p>";
    return page + "</body></html>";
}

namespace {

// One write, as a cgroup file takes one process per write.
bool writeOnce(const QString &path, const QByteArray &text) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    return ::close(fd) == 0 && written;
}

// The folder of this process's group in the CPU controller's hierarchy
// (cgroup v1), or empty where there is none.
QString OwnCpuGroup() {
    QString mountPoint;
    QString mountRoot;
    for (const QByteArray &line : readAll(u"/proc/self/mountinfo"_s).split('\n')) {
        // id parent major:minor root mount-point options [tags] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 5 || dash + 3 >= fields.size() || fields.at(dash + 1) != "cgroup")
            continue;
        if (fields.at(dash + 3).split(',').contains("cpu")) {
            mountRoot = QString::fromUtf8(fields.at(3));
            mountPoint = QString::fromUtf8(fields.at(4));
        }
    }
    if (mountPoint.isEmpty())
        return {};
    for (const QByteArray &line : readAll(u"/proc/self/cgroup"_s).split('\n')) {
        // id:controllers:path
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() != 3 || !fields.at(1).split(',').contains("cpu"))
            continue;
        QString path = QString::fromUtf8(fields.at(2));
        if (mountRoot != u"/"_s) {
            if (path != mountRoot && !path.startsWith(mountRoot + u'/'))
                return {};
            path = path.mid(mountRoot.size());
        }
        return QDir::cleanPath(mountPoint + u'/' + path);
    }
    return {};
}

QList<qint64> ProcessesIn(const QString &group) {
    QList<qint64> pids;
    for (const QByteArray &line : readAll(group + u"/cgroup.procs"_s).split('\n')) {
        if (!line.isEmpty())
            pids.append(line.toLongLong());
    }
    return pids;
}

QList<qint64> DescendantsOf(qint64 root) {
    QList<qint64> all;
    QList<qint64> generation{root};
    while (!generation.isEmpty()) {
        QList<qint64> next;
        for (const qint64 pid : std::as_const(generation)) {
            for (const QString &child : childrenOf(pid))
                next.append(child.toLongLong());
        }
        all += next;
        generation = next;
    }
    return all;
}

// Moves every process of one group to another; false while some remain.
bool MoveAll(const QString &from, const QString &to) {
    // A process that forks while it is moved may leave a child behind.
    for (int round = 0; round < 10; ++round) {
        const QList<qint64> pids = ProcessesIn(from);
        if (pids.isEmpty())
            return true;
        for (const qint64 pid : pids)
            writeOnce(to + u"/cgroup.procs"_s, QByteArray::number(pid));
    }
    return ProcessesIn(from).isEmpty();
}

} // namespace

TBusyMachine::TBusyMachine() {
    if (holdToAShare())
        return;
    for (int i = 0; i < 2 * QThread::idealThreadCount(); ++i) {
        qint64 pid = 0;
        if (QProcess::startDetached(QStringLiteral("sh"),
                                    {QStringLiteral("-c"), QStringLiteral("while :; do :; done")}, QString(),
                                    &pid))
            FLoops.append(pid);
    }
}

// Beside two busy loops a core, a thread that wakes waits behind the loops'
// slices, so the work of a capture, which passes from process to process,
// ran about 2.5 times as long as on an idle machine. Held to 5 ms of each
// core in every 30 ms it runs as long (a long print 8 s against 3 s, 28
// screenshots 14-16 s against 5 s, measured on two cores).
bool TBusyMachine::holdToAShare() {
    const QString former = OwnCpuGroup();
    if (former.isEmpty())
        return false;
    // Groups of earlier tests that ended without their destructor.
    const QDir formerDir(former);
    for (const QString &stale : formerDir.entryList({u"glintpage-busy-*"_s}, QDir::Dirs)) {
        if (!QFileInfo::exists(u"/proc/"_s + stale.section(u'-', 2)))
            ::rmdir(QFile::encodeName(formerDir.filePath(stale)).constData());
    }
    const QString group = formerDir.filePath(u"glintpage-busy-%1"_s.arg(::getpid()));
    if (::mkdir(QFile::encodeName(group).constData(), 0755) != 0)
        return false;
    const QByteArray quota = QByteArray::number(5000 * QThread::idealThreadCount());
    const bool held = writeOnce(group + u"/cpu.cfs_period_us"_s, "30000") &&
                      writeOnce(group + u"/cpu.cfs_quota_us"_s, quota) &&
                      readAll(group + u"/cpu.cfs_quota_us"_s).trimmed() == quota;
    const auto join = [&group](qint64 pid) {
        // One that ended meanwhile needs no moving.
        return writeOnce(group + u"/cgroup.procs"_s, QByteArray::number(pid)) ||
               !QFileInfo::exists(u"/proc/%1"_s.arg(pid));
    };
    const QList<qint64> members = QList<qint64>{::getpid()} + DescendantsOf(::getpid());
    if (held && std::all_of(members.cbegin(), members.cend(), join) &&
        ProcessesIn(group).contains(::getpid())) {
        FGroup = group;
        FFormerGroup = former;
        return true;
    }
    MoveAll(group, former);
    ::rmdir(QFile::encodeName(group).constData());
    return false;
}

TBusyMachine::~TBusyMachine() {
    for (const qint64 pid : std::as_const(FLoops))
        ::kill(pid_t(pid), SIGKILL);
    if (!FGroup.isEmpty() && MoveAll(FGroup, FFormerGroup))
        ::rmdir(QFile::encodeName(FGroup).constData());
}

QStringList childrenOf(qint64 parent) {
    QStringList children;
    // A process may end between the listing and the read. Its stat then reads as empty, splits
    // into too few fields and is passed over.
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        const QList<QByteArray> stat = readAll(u"/proc/%1/stat"_s.arg(pid)).split(' ');
        // pid (comm) state ppid ...; a name with blanks does not occur here.
        if (stat.size() > 3 && stat.at(3).toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

QList<qint64> RenderersUnder(qint64 root, const QList<qint64> &apart) {
    QList<qint64> titled;
    // A renderer that keeps the command line of the zygote it was forked
    // from (Qt WebEngine's do) is known by being a zygote's child.
    QList<qint64> forked;
    QList<qint64> generation{root};
    // A renderer is a few generations down: the browser, its zygotes, the renderer.
    for (int depth = 0; depth < 5 && !generation.isEmpty(); ++depth) {
        QList<qint64> next;
        for (const qint64 pid : std::as_const(generation)) {
            const bool zygote = readAll(u"/proc/%1/cmdline"_s.arg(pid)).contains("--type=zygote");
            for (const QString &child : childrenOf(pid)) {
                if (apart.contains(child.toLongLong()))
                    continue;
                next.append(child.toLongLong());
                const QByteArray line = readAll(u"/proc/%1/cmdline"_s.arg(child));
                if (line.contains("--type=renderer"))
                    titled.append(child.toLongLong());
                else if (zygote && line.contains("--type=zygote"))
                    forked.append(child.toLongLong());
            }
        }
        generation = next;
    }
    return titled.isEmpty() ? forked : titled;
}

QStringList modernCssFeatures() {
    return {u"nesting"_s,      u":has()"_s,           u"container queries"_s,
            u"oklch()"_s,      u"color-mix()"_s,      u"dvh units"_s,
            u"light-dark()"_s, u"subgrid"_s,          u"text-wrap: balance"_s,
            u"@scope"_s,       u"relative colours"_s, u"media range syntax"_s};
}

namespace {

// The features whose box's middle has a colour the test asks about. Boxes
// of 100 CSS pixels, four to a row, 10 apart.
QStringList modernCssBoxes(const QImage &picture, double scale, const QPointF &origin,
                           const std::function<bool(const QColor &)> &wanted) {
    const QStringList names = modernCssFeatures();
    QStringList found;
    for (int i = 0; i < names.size(); ++i) {
        // Feature 5 is in column 1 of row 1, so its middle is at (170, 170) in CSS pixels. With
        // scale 2 and origin (5, 5) the pixel read is (345, 345). A point outside the picture
        // gives an invalid colour, which counts as neither green nor red.
        const QPointF middle(10 + 50 + 110 * (i % 4), 10 + 50 + 110 * (i / 4));
        if (wanted(picture.pixelColor((origin + middle * scale).toPoint())))
            found.append(names.at(i));
    }
    return found;
}

bool green(const QColor &colour) {
    // The bounds leave room for small colour shifts: CSS green (0, 128, 0) passes, while white
    // fails on its red and blue.
    return colour.green() > 100 && colour.red() < 40 && colour.blue() < 40;
}

bool red(const QColor &colour) {
    return colour.red() > 200 && colour.green() < 40 && colour.blue() < 40;
}

} // namespace

QStringList modernCssLacking(const QImage &picture, double scale, const QPointF &origin) {
    return modernCssBoxes(picture, scale, origin, [](const QColor &colour) { return !green(colour); });
}

// A red box is lacking but not undrawn. An empty list here therefore means that each box has its
// final colour, not that each feature works.
QStringList modernCssUndrawn(const QImage &picture, double scale, const QPointF &origin) {
    return modernCssBoxes(picture, scale, origin,
                          [](const QColor &colour) { return !green(colour) && !red(colour); });
}
