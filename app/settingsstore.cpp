#include "app/settingsstore.h"

#include "app/apperror.h"

#include <QFile>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TMemIniFile> SettingsIni;

std::unique_ptr<TMemIniFile> OpenSettingsStore(const QString &fileName) {
    auto store = std::make_unique<TMemIniFile>(fileName);
    try {
        store->load();
    } catch (const TAppError &) {
        const QString aside = fileName + u".bad"_s;
        QFile::remove(aside);
        // rename(2) rather than QFile::rename, which falls back to copying a
        // file we could not read in the first place. When even the rename
        // fails the folder is read-only, so no later write can replace the
        // unreadable file either; the store simply starts empty.
        std::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(aside).constData());
        store = std::make_unique<TMemIniFile>(fileName);
    }
    return store;
}
