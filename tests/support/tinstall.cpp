/*
 * Runs the copied program to its end and turns the outcome into one number; extra variables
 * replace the copy's own, and a time-out leaves *errors untouched.
 */
#include "tinstall.h"

int TInstall::run(const QStringList &arguments, QByteArray *errors, const QProcessEnvironment &extra,
                  int timeoutMs) const {
    QProcess process;
    QProcessEnvironment env = environment();
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(program(), arguments);
    if (!finished(process, timeoutMs)) {
        process.kill();
        // Lets the killed process end before its QProcess is destroyed.
        process.waitForFinished();
        return -1;
    }
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}
