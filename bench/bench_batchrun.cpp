// Measures a batch run with the real window and engine and prints:
//   startup            milliseconds from process start to a browser that has finished its first load
//   run N [delay]      seconds per entry against the (delay + 3) ticks the schedule implies,
//                      and the peak memory of the program and its engine processes
// Pages are local files; nothing leaves the machine.

#include "engine/tengineapp.h"
#include "engine/twebenginebrowser.h"
#include "ui/tappform.h"
#include "ui/tstatuspanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Resident memory of this process and every process below it, in KiB.
qint64 treeRssKiB(pid_t root) {
    // Two passes are needed: /proc lists processes in no useful order, so parents and sizes are
    // gathered first and ancestry is worked out afterwards.
    QHash<pid_t, pid_t> parents;
    QHash<pid_t, qint64> rss;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile status(u"/proc/%1/status"_s.arg(pid));
        // A process may end between the listing and this open; it is then left out of the sum.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // A line such as "VmRSS:  5120 kB" loses its label, then its unit, and leaves 5120.
            // Kernel threads have no VmRSS line, so they get a parent but no size.
            if (line.startsWith("PPid:"))
                parents[pid] = line.mid(5).trimmed().toInt();
            else if (line.startsWith("VmRSS:"))
                rss[pid] = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    qint64 total = 0;
    for (auto it = rss.cbegin(); it != rss.cend(); ++it) {
        // Climbs from a process towards init and adds its size once if root is on the way, root
        // itself included. An unknown parent reads as 0, which ends the climb just as pid 1 does.
        for (pid_t p = it.key(); p > 1; p = parents.value(p, 0)) {
            if (p == root) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

// Keeps the event loop turning while it waits, since the signals and timers that make the
// condition true are delivered from there. The condition is tested before the clock, so one that
// already holds succeeds even with a timeout of 0.
bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Started before anything else so that engine start-up and window creation count towards the
    // startup figures.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"startup"_s;
    const int entries = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10;
    const int delay = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1;

    // Declared before the engine and the form, so it is destroyed after them and its folder still
    // exists while they shut down.
    QTemporaryDir dir;
    TFolders folders;
    folders.exeFile = QStringLiteral(GLINTPAGE_EXE);
    folders.exeFolder = dir.path();
    folders.appDataRoot = dir.filePath(u"config"_s);
    folders.desktop = dir.filePath(u"Desktop"_s);
    TEngineApp engineApp(TEngineApp::DefaultOptions(folders, u"QUILLAN"_s, u"Glintpage"_s));
    QString error;
    if (!engineApp.StartMainProcess(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    // The form holds a pointer to this engine, so the engine must be declared first and outlive
    // it.
    TWebEngineBrowser engine(engineApp.options().cacheFolder);
    TAppForm form(folders, &engine);
    form.show();

    if (mode == u"startup"_s) {
        bool loaded = false;
        // Connected before LoadURL so that the end of the load cannot be missed.
        QObject::connect(&engine, &TBrowserEngine::LoadingStateChange,
                         [&](bool loading) { loaded = !loading; });
        if (!waitFor([&] { return engine.Initialized(); }, 60000))
            return 1;
        const qint64 created = sinceStart.elapsed();
        engine.LoadURL(u"about:blank"_s);
        if (!waitFor([&] { return loaded; }, 60000))
            return 1;
        std::printf("startup: browser created after %lld ms, first page loaded after %lld ms\n",
                    static_cast<long long>(created), static_cast<long long>(sinceStart.elapsed()));
        return 0;
    }

    QDir().mkpath(dir.filePath(u"pages"_s));
    form.ListBox1->clear();
    for (int i = 0; i < entries; ++i) {
        const QString path = dir.filePath(u"pages/page%1.html"_s.arg(i));
        QFile page(path);
        if (!page.open(QIODevice::WriteOnly))
            return 1;
        // The first arg fills both %1 marks with the page number; the second puts 2000 letters
        // into %2.
        page.write(
            u"<html><head><title>Page %1</title></head><body><h1>Page %1</h1><p>%2</p></body></html>"_s.arg(i)
                .arg(QString(2000, u'x'))
                .toUtf8());
        form.ListBox1->addItem(path);
    }
    form.SpinEdit1->setValue(delay);
    form.Edit1->setText(dir.filePath(u"out"_s));
    if (!waitFor([&] { return engine.Initialized(); }, 60000))
        return 1;

    qint64 peakKiB = 0;
    QTimer sampler;
    // The timer fires only while waitFor processes events. A peak shorter than the 250 ms between
    // samples can go unseen.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakKiB = qMax(peakKiB, treeRssKiB(::getpid())); });
    sampler.start(250);
    QElapsedTimer run;
    run.start();
    form.ButtonStart->click();
    // The text must match exactly, leading space included. Ten entries with a delay of 1 get 10 *
    // 11 * 1000 = 110,000 ms, against a schedule of 40 s.
    if (!waitFor([&] { return form.StatusPanel0->text() == u" Completed"_s; }, entries * (delay + 10) * 1000))
        return 1;
    const double seconds = static_cast<double>(run.elapsed()) / 1000.0;
    const double perEntry = seconds / entries;
    // With a delay of 1 the schedule is 4 s per entry; ten entries in 42 s give 4.2 s each,
    // printed as +5.0 %.
    const double scheduled = delay + 3;
    const int files = int(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files).size());
    std::printf("run: %d entries, delay %d s: %.2f s in all, %.3f s per entry, schedule %.0f s (%+.1f %%); "
                "%d files; peak memory %.1f MiB\n",
                entries, delay, seconds, perEntry, scheduled, (perEntry / scheduled - 1) * 100, files,
                static_cast<double>(peakKiB) / 1024.0);
    // The run counts as a success only if the output folder holds exactly one file per entry.
    return files == entries ? 0 : 1;
}
