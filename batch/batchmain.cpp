#include "batch/batchmain.h"

#include "app/apperror.h"
#include "app/datafolder.h"
#include "app/folders.h"
#include "app/instancelock.h"
#include "app/programoutput.h"
#include "app/settingsstore.h"
#include "app/signalbridge.h"
#include "app/versioninfo.h"
#include "archive/twaczrecorder.h"
#include "batch/outputfolderlock.h"
#include "batch/tbatchrunner.h"
#include "capture/captureaddress.h"
#include "capture/outputformat.h"
#include "engines/tenginefactory.h"
#include "urllist/listfile.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString &text) {
    SayLine(text);
}

// The window's stored capture settings, the batch's defaults. A custom
// name's date and time is left out: a batch's names are fixed by the entry.
TBatchDefaults storedDefaults(const QString &settingsFile) {
    TBatchDefaults defaults;
    // Opening moves an unreadable settings file aside, so the batch goes on with the fallback
    // values below instead of failing.
    const auto store = OpenSettingsStore(settingsFile);
    const QString section = u"Settings"_s;
    // An unknown stored name leaves format as TBatchDefaults set it, because BatchFormatNamed
    // writes only on a match.
    BatchFormatNamed(store->readString(section, u"OutputFormat"_s, u"PDF"_s), &defaults.format);
    defaults.delaySeconds = store->readInteger(section, u"Delay"_s, 3);
    defaults.landscape = store->readString(section, u"Orientation"_s, QString()) == u"Landscape"_s;
    // Compared with OFF, so an unexpected value counts as on; the orientation above works the
    // other way round, and only the exact word turns it on.
    defaults.printBackground = store->readString(section, u"PrintBackground"_s, u"ON"_s) != u"OFF"_s;
    defaults.scrollToEnd = store->readString(section, u"ScrollToEnd"_s, u"ON"_s) != u"OFF"_s;
    defaults.clickLinkText = store->readString(section, u"ClickLinkText"_s, QString());
    // Otherwise customName stays empty, which is also what --naming title sets.
    if (store->readString(section, u"OutputFilename"_s, QString()) == u"Custom"_s)
        defaults.customName = store->readString(section, u"CustomFilename"_s, u"Screenshot"_s);
    return defaults;
}

} // namespace

int RunBatch(int argc, char **argv, const QStringList &arguments) {
    EnsureHomeFolder();
    const TFolders folders = TFolders::fromSystem();
    TEXEVersionData identity;
    try {
        identity = ReadEXEVersionData(folders.exeFile);
    } catch (const TAppError &e) {
        say(QString::fromUtf8(e.what()));
        return 3;
    }
    const QString dataFolder =
        SettleDataFolder(folders.exeFolder, folders.appDataRoot, identity.CompanyName, identity.ProductName);
    const TBatchCommandLine line =
        ParseBatchCommandLine(arguments, storedDefaults(dataFolder + u"settings.ini"_s));
    if (line.help) {
        std::fputs(qPrintable(BatchUsage()), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("%s %s\n", qPrintable(identity.ProductName), qPrintable(identity.FileVersion));
        // Both engines, each with the Chromium it draws with.
        for (const QString &engineLine : TEngineFactory::VersionLines())
            std::printf("%s\n", qPrintable(engineLine));
        return 0;
    }
    if (!line.error.isEmpty()) {
        say(line.error);
        return 2;
    }
    const TBatchOptions &options = line.options;

    QStringList lines;
    if (options.list == u"-"_s) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            say(u"--batch: standard input cannot be read"_s);
            return 2;
        }
        lines = DecodeListFile(input.readAll());
    } else {
        if (!QFile::exists(options.list)) {
            say(u"--batch: the list %1 does not exist"_s.arg(options.list));
            return 2;
        }
        if (QFileInfo(options.list).isDir()) {
            say(u"--batch: %1 is a folder, not a list file"_s.arg(options.list));
            return 2;
        }
        try {
            lines = ReadListFile(options.list);
        } catch (const TAppError &e) {
            say(u"--batch: "_s + e.message());
            return 2;
        }
    }
    // Checked before any page loads: every entry would fail the same way.
    if (!QDir().mkpath(options.outputDir) || !QFileInfo(options.outputDir).isDir()) {
        say(u"--output-dir: the folder %1 cannot be made"_s.arg(options.outputDir));
        return 2;
    }
    if (!QFileInfo(options.outputDir).isWritable()) {
        say(u"--output-dir: the folder %1 cannot be written to"_s.arg(options.outputDir));
        return 2;
    }
    QList<TBatchEntry> entries = BatchEntries(lines, options.shard, options.shards);
    // Every entry of the list, whatever the shard: what tells lists apart.
    const QList<TBatchEntry> list = BatchEntries(lines, 1, 1);

    // One copy writes into a folder, or shards of one list do: two lists in
    // one folder would take each other's files for their own.
    TOutputFolderLock folderLock;
    {
        QCryptographicHash key(QCryptographicHash::Sha256);
        for (const TBatchEntry &entry : list)
            key.addData((entry.address + u'\n').toUtf8());
        const QString listName =
            options.list == u"-"_s ? u"standard input"_s : QFileInfo(options.list).absoluteFilePath();
        if (const QString refused = folderLock.acquire(options.outputDir, key.result().toHex(), options.shard,
                                                       options.shards, listName);
            !refused.isEmpty()) {
            say(u"--output-dir: "_s + refused);
            return 2;
        }
    }

    TReportWriter report;
    if (!options.report.isEmpty()) {
        QFile previous(options.report);
        if (options.resume && previous.open(QIODevice::ReadOnly)) {
            // Rows are trusted only when they are whole and of this list and folder.
            QString damage;
            const QList<TReportRow> rows = DecodeReport(previous.readAll(), options.jsonLines, &damage);
            const QString mismatch =
                damage.isEmpty() ? ReportMismatch(list, rows, options.outputDir) : QString();
            if (!damage.isEmpty() || !mismatch.isEmpty()) {
                say(u"--resume: the report %1 is not taken: %2"_s.arg(
                    options.report, damage.isEmpty() ? mismatch : damage + u" (it cannot be read whole)"_s));
                return 2;
            }
            entries = EntriesToDo(entries, rows, options.format);
        }
        QString error;
        if (!report.open(options.report, options.jsonLines, options.resume, &error)) {
            say(u"--report: "_s + error);
            return 2;
        }
    }

    const TEngineChoice engine = ChooseEngine(options.engine);
    if (!engine.notice.isEmpty())
        say(engine.notice);
    // The window's profile can be used by one copy at a time; Chromium only
    // reads its logins, before the first page.
    const QString lockName = identity.CompanyName + u'_' + identity.ProductName;
    if (!options.freshProfile) {
        if (InstanceRunning(lockName)) {
            say(u"a running copy of the program uses the browser profile; close it, or add --fresh-profile"_s);
            return 3;
        }
        if (!engine.chromium)
            CreateInstanceLock(lockName);
    }
    // Pages render without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Told of from the start, though the run hears of it only once it runs.
    TSignalBridge::Catch();
    TEngineFactory factory(folders, identity.CompanyName, identity.ProductName);
    if (!engine.chromium) {
        QString error;
        if (!factory.prepareEmbedded(&error)) {
            say(error);
            return 3;
        }
    }
    if (options.verbose) {
        say(u"the browser engine's own messages go to %1"_s.arg(factory.logFile()));
        say(u"the pages render with %1"_s.arg(
            engine.chromium ? u"the system's Chromium, %1"_s.arg(TEngineFactory::UnattendedExecutable())
                            : u"the embedded engine (Qt WebEngine)"_s));
    }
    // Said whether asked for or not: a page that runs without a sandbox is the user's to know of.
    if (const QString notice = factory.sandboxNotice(engine.chromium, options.noSandbox); !notice.isEmpty())
        say(notice);
    if (engine.chromium)
        factory.prepareChromium(options.noSandbox, options.freshProfile);
    QApplication app(argc, argv);
    QApplication::setApplicationName(identity.ProductName);
    QApplication::setApplicationVersion(identity.FileVersion);
    QString pagesError;
    const QList<TBrowserEngine *> engines =
        factory.batchPages(options.jobs, options.freshProfile, &pagesError);
    if (!pagesError.isEmpty()) {
        say(u"--engine chromium: "_s + pagesError);
        return 3;
    }
    // Nobody can see what was done to a page unasked: stderr says it.
    for (TBrowserEngine *page : std::as_const(engines)) {
        QObject::connect(page, &TBrowserEngine::JavaScriptDialogAnswered, &app, say);
        QObject::connect(page, &TBrowserEngine::PageScriptStopped, &app, say);
    }
    int signalNumber = 0;
    int exitCode = 0;
    std::unique_ptr<TWaczRecorder> archive;
    if (!options.capture.archive.isEmpty())
        archive = std::make_unique<TWaczRecorder>(options.capture.archive, options.capture.archiveMaxBody);
    {
        TBatchRunner runner(options, engines, archive.get());
        // Where each entry's time went, for a person looking into a slow run.
        if (options.verbose)
            QObject::connect(&runner, &TBatchRunner::entryTraced, &runner, say);
        // Never a capture that left out what was asked.
        if (!runner.refusal().isEmpty()) {
            say(runner.refusal());
            factory.closeBrowsers();
            return 2;
        }
        // Begun before any page loads: a folder it cannot be kept in stops the run at once.
        if (const QString refused = archive ? archive->start() : QString(); !refused.isEmpty()) {
            say(u"--archive: "_s + refused);
            factory.closeBrowsers();
            return 2;
        }
        const int total = int(entries.size());
        const bool terminal = ::isatty(::fileno(ProgramStderr()));
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&runner, &TBatchRunner::entryEnded, &runner,
                         [&runner, &clock, total, terminal](const TReportRow &row) {
                             if (!terminal) {
                                 std::fprintf(ProgramStderr(), "glintpage: [%d/%d] %s %s%s%s\n",
                                              runner.done(), total, qPrintable(row.status),
                                              qPrintable(ShownEntry(row.address)),
                                              row.error.isEmpty() ? "" : ": ", qPrintable(row.error));
                                 return;
                             }
                             // One line, written over, for a person watching.
                             const double seconds = double(qMax<qint64>(1, clock.elapsed())) / 1000.0;
                             const double rate = runner.done() / seconds;
                             std::fprintf(ProgramStderr(),
                                          "\rglintpage: %d/%d done, %.1f pages/s, %.0f s left, %d failed   ",
                                          runner.done(), total, rate,
                                          (total - runner.done()) / qMax(rate, 0.001), runner.failures());
                         });
        QObject::connect(&runner, &TBatchRunner::finished, &app,
                         [&exitCode, &runner](const QString &reportError) {
                             if (!reportError.isEmpty())
                                 say(u"--report: "_s + reportError);
                             exitCode = !reportError.isEmpty() || runner.failures() > 0 ? 1 : 0;
                             QCoreApplication::quit();
                         });
        // Ctrl+C, SIGTERM and SIGHUP end the run cleanly: nothing new starts,
        // and the report holds what was done.
        TSignalBridge bridge;
        QObject::connect(&bridge, &TSignalBridge::terminationRequested, &runner,
                         [&runner, &signalNumber](int number) {
                             if (signalNumber != 0)
                                 return;
                             signalNumber = number;
                             runner.stop();
                         });
        TReportWriter *rows = options.report.isEmpty() ? nullptr : &report;
        // A Chromium that cannot make a page is said once, with the reason,
        // before any entry: every entry would fail alike.
        const int deadline = int(qBound(1000.0, options.timeoutSeconds * 1000, 60000.0));
        factory.probe(deadline, [&app, &runner, &entries, rows, &exitCode](const QString &unusable) {
            if (unusable.isEmpty())
                return runner.start(entries, rows);
            say(u"--engine chromium: the system's Chromium cannot be used: "_s + unusable);
            exitCode = 3;
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        if (terminal && total > 0)
            std::fputc('\n', ProgramStderr());
    }
    // What was recorded, also of a run that was stopped, packaged whole.
    if (archive && exitCode != 2 && exitCode != 3) {
        if (const QString error = archive->finish(); !error.isEmpty()) {
            say(u"--archive: "_s + error);
            exitCode = 1;
        } else if (options.verbose) {
            say(u"the archive is at "_s + archive->target());
        }
    }
    factory.closeBrowsers();
    // As a shell tells a program ended by the signal.
    if (signalNumber != 0)
        return 128 + signalNumber;
    return exitCode;
}
