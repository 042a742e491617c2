#pragma once

#include "engine/tengineapp.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// main() of a test that drives real Qt WebEngine pages: the engine is
// prepared as the program prepares it, its cache and log in a temporary folder.
template <typename TTest> int RunEngineTest(int argc, char **argv) {
    QTemporaryDir engineFolder;
    TFolders folders;
    folders.exeFolder = engineFolder.path();
    TEngineApp engineApp(
        TEngineApp::DefaultOptions(folders, QStringLiteral("QUILLAN"), QStringLiteral("Glintpage")));
    QString error;
    if (!engineApp.StartMainProcess(&error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    TTest test;
    return QTest::qExec(&test, argc, argv);
}
