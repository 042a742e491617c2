#pragma once

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A copy of the program in a folder of its own, with a home and a runtime
// folder of its own (so that no other test's running copy holds its instance
// lock) and a page to capture.
struct TInstall {
    QTemporaryDir dir;
    QString program() const { return dir.filePath(QStringLiteral("glintpage")); }
    bool setUp(const QByteArray &settings) {
        // Run as root, the system's Chromium reads local pages as another
        // account, as it would a user's shared folder.
        return QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup) &&
               QDir().mkpath(runtime()) && QFile::copy(QStringLiteral(GLINTPAGE_EXE), program()) &&
               writeAll(dir.filePath(QStringLiteral("settings.ini")), settings) &&
               writeAll(dir.filePath(QStringLiteral("page.html")),
                        "<html><head><title>Capture Me</title></head>"
                        "<body style='background:#00ff00'><p>Hello</p></body></html>");
    }
    // The second rendering process beside the copy, as an install has it.
    bool withRasterHelper() const {
        const QString helper =
            QFileInfo(QStringLiteral(GLINTPAGE_EXE)).dir().filePath(QStringLiteral("glintpage-raster"));
        return QFile::copy(helper, dir.filePath(QStringLiteral("glintpage-raster")));
    }
    QString runtime() const { return dir.filePath(QStringLiteral("run")); }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Run as root, Chromium's folders are the copy's own, as a user's are
        // in the copy's home: no two tests share a profile.
        env.insert(QStringLiteral("GLINTPAGE_CHROMIUM_HOME"), dir.filePath(QStringLiteral("chromium-home")));
        return env;
    }
    // Runs the copy to its end: its exit code, -2 when it crashed, -1 when it
    // did not end in time; what it said on stderr to *errors.
    int run(const QStringList &arguments, QByteArray *errors = nullptr, const QProcessEnvironment &extra = {},
            int timeoutMs = 180000) const;
    void start(QProcess &process, const QStringList &arguments) const {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(dir.path());
        process.start(program(), arguments);
    }
    // The destination's files, hidden ones included.
    QStringList outFiles() const {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// Waits for the program to end while this process's event loop runs, so
// that a loopback server of the test can answer the program's browser.
inline bool finished(QProcess &process, int ms = 60000) {
    if (process.state() == QProcess::NotRunning)
        return true;
    QSignalSpy ended(&process, &QProcess::finished);
    return ended.wait(ms);
}

// The program ended by itself, not by a signal, with this exit code.
#define QVERIFY_EXIT(process, code)                                                                          \
    do {                                                                                                     \
        const QByteArray why = (process).readAllStandardError();                                             \
        QVERIFY2((process).exitStatus() == QProcess::NormalExit, why.constData());                           \
        QVERIFY2((process).exitCode() == (code), why.constData());                                           \
    } while (false)
