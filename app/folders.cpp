/*
 * Finds the folders of the running process and its user. The per-user lookups depend on HOME, so
 * EnsureHomeFolder must run before fromSystem to have an effect on them.
 */
#include "app/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

TFolders TFolders::fromSystem() {
    TFolders folders;
    // From the kernel rather than the application object, which may not exist yet.
    folders.exeFile = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    // Derived from exeFile, which must be set first.
    folders.exeFolder = QFileInfo(folders.exeFile).absolutePath();
    folders.appDataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    folders.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    folders.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    folders.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folders;
}

void EnsureHomeFolder() {
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    // Without an account entry, or with an empty home folder in it, HOME stays as it was.
    if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir)
        qputenv("HOME", account->pw_dir);
}
