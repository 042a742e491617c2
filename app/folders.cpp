#include "app/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

TFolders TFolders::fromSystem() {
    TFolders folders;
    folders.exeFile = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    folders.exeFolder = QFileInfo(folders.exeFile).absolutePath();
    folders.appDataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    folders.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    folders.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return folders;
}
