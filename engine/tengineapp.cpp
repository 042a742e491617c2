#include "engine/tengineapp.h"

#include "app/datafolder.h"
#include "app/programoutput.h"
#include "engine/engineaccessibility.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMutex>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QFile *engineLog = nullptr;
QMutex engineLogMutex;
QtMessageHandler previousHandler = nullptr;

bool isEngineCategory(const char *category) {
    const QByteArrayView name(category ? category : "");
    return name == "js" || name.startsWith("qt.webengine");
}

// Messages of the engine and of the pages it runs go to the engine's log,
// information and above; everything else keeps its usual way out.
void engineMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!isEngineCategory(context.category)) {
        previousHandler(type, context, message);
        return;
    }
    if (type == QtDebugMsg)
        return;
    static const char *const levels[] = {"DEBUG", "WARNING", "ERROR", "FATAL", "INFO"};
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                            levels[type] + ' ' + context.category + ": " + message.toUtf8() + '\n';
    QMutexLocker lock(&engineLogMutex);
    if (engineLog) {
        engineLog->write(line);
        engineLog->flush();
    }
}

QString helperProcessPath() {
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u"/QtWebEngineProcess"_s;
}

} // namespace

TEngineOptions TEngineApp::DefaultOptions(const TFolders &folders, const QString &company,
                                          const QString &product) {
    const QString folder = IsFolderWritable(folders.exeFolder)
                               ? folders.exeFolder
                               : folders.cacheRoot + u'/' + company + u'/' + product;
    TEngineOptions options;
    options.cacheFolder = folder + u"/cache"_s;
    options.logFile = folder + u"/debug.log"_s;
    options.runningAsRoot = ::geteuid() == 0;
    return options;
}

TEngineApp::TEngineApp(const TEngineOptions &options) : FOptions(options) {}

TEngineApp::~TEngineApp() {
    QMutexLocker lock(&engineLogMutex);
    if (engineLog) {
        qInstallMessageHandler(previousHandler);
        delete engineLog;
        engineLog = nullptr;
    }
}

bool TEngineApp::StartMainProcess(QString *error) {
    const QString helper = helperProcessPath();
    if (!QFileInfo(helper).isExecutable()) {
        *error = u"the browser engine cannot start: its helper process %1 is missing"_s.arg(helper);
        return false;
    }

    // Chromium refuses to run as root with its sandbox on.
    if (FOptions.runningAsRoot)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // WebRTC may use neither non-proxied UDP nor several network routes.
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    // Nothing the user did not ask for leaves the machine.
    flags += " --disable-background-networking --disable-component-update";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HideEngineWindowsFromAccessibility();

    // Information and above, from the engine and from the pages' consoles.
    QLoggingCategory::setFilterRules(u"js.info=true\nqt.webengine*.info=true"_s);
    QDir().mkpath(QFileInfo(FOptions.logFile).absolutePath());
    auto *log = new QFile(FOptions.logFile);
    if (log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        QMutexLocker lock(&engineLogMutex);
        engineLog = log;
        previousHandler = qInstallMessageHandler(engineMessageHandler);
    } else {
        delete log;
    }
    // What the engine's processes and the libraries print is theirs, not the
    // program's: it goes to the same log, and stderr keeps the program's lines.
    SendStandardErrorTo(FOptions.logFile);
    if (FOptions.runningAsRoot)
        std::fputs("glintpage: running as root, so the browser engine's sandbox is off\n", stderr);
    return true;
}
