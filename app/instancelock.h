#pragma once

#include <QString>

// Marks this process as a running copy of the program: a file of the given
// name in the user's runtime folder, held with a shared lock until the process
// ends. Nothing in the program waits on it; another tool can tell whether a
// copy runs by trying an exclusive lock. Returns the lock file's path, or an
// empty string when it could not be created (the program runs on regardless).
QString CreateInstanceLock(const QString &name);

// Whether a copy of the program holds the lock of that name now.
bool InstanceRunning(const QString &name);
