#pragma once

#include <QString>

// Every folder the program reads or writes outside its data folder, resolved
// in one place so that tests can point them all at a temporary root.
struct TFolders {
    QString exeFile;     // full path of the running executable
    QString exeFolder;   // the folder holding it, no trailing separator
    QString appDataRoot; // per-user configuration root (~/.config)
    QString cacheRoot;   // per-user cache root (~/.cache)
    QString desktop;     // the user's desktop folder, no trailing separator
    QString documents;   // the user's documents folder (XDG), empty when unknown

    // The folders of the running process and the logged-in user.
    static TFolders fromSystem();
};

// Sets HOME from the account's entry in the password database when it is
// unset or empty, so that every per-user folder lies in the user's home.
void EnsureHomeFolder();
