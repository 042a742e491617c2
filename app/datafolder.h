#pragma once

#include <QString>

// The folder, ending with "/", that holds "settings.ini" and the intermediate PDF.
extern QString DataFolder;

// True when a new file "chk.tmp" can be created in the folder. The probe file
// is removed again at once; a left-over one makes the probe fail.
bool IsFolderWritable(const QString &folder);

// The executable's folder when it is writable, otherwise
// appDataRoot/company/product, created as needed. Ends with "/".
QString SettleDataFolder(const QString &exeFolder, const QString &appDataRoot, const QString &company,
                         const QString &product);
