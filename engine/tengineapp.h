#pragma once

#include "app/folders.h"

#include <QString>

// The engine's process-wide options, settled before the application object
// exists because Qt WebEngine reads them at its first use.
struct TEngineOptions {
    QString cacheFolder; // "cache" beside the executable, or in the per-user cache folder
    QString logFile;     // "debug.log" beside the cache folder
    bool runningAsRoot = false;
};

class TEngineApp {
public:
    // The cache and log beside the executable when its folder is writable,
    // otherwise in cacheRoot/QUILLAN/Glintpage.
    static TEngineOptions DefaultOptions(const TFolders &folders, const QString &company,
                                         const QString &product);

    explicit TEngineApp(const TEngineOptions &options);
    ~TEngineApp();

    const TEngineOptions &options() const { return FOptions; }

    // Prepares the engine: its switches, the sandbox (off for root, said in
    // the log) and its log, which from then on takes everything written to
    // stderr but the program's own lines (ProgramStderr). False, with the
    // reason, when the engine cannot start because its helper process is missing.
    bool StartMainProcess(QString *error);

private:
    TEngineOptions FOptions;
};
