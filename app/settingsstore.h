#pragma once

#include "app/inistore.h"

#include <memory>

// The settings store over DataFolder + "settings.ini", opened once at start-up.
extern std::unique_ptr<TMemIniFile> SettingsIni;

// Opens the store over the file. A file that cannot be read is moved aside to
// fileName + ".bad" (replacing an older one) so the user can still recover it,
// and the store starts empty.
std::unique_ptr<TMemIniFile> OpenSettingsStore(const QString &fileName);
