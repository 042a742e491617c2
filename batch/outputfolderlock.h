#pragma once

#include <QByteArray>
#include <QString>

// Keeps two copies of the batch from writing into one output folder, where
// each would take the other's files for its own. A copy that writes into a
// folder holds a hidden file there (".glintpage-run-<pid>.lock") under an
// exclusive lock for as long as it runs; it says which copy and which list.
// Copies of the same list with other shard numbers of the same count share
// no entry, and so may share the folder.
class TOutputFolderLock {
public:
    TOutputFolderLock() = default;
    // Lets the folder go and removes the hidden file.
    ~TOutputFolderLock();
    TOutputFolderLock(const TOutputFolderLock &) = delete;
    TOutputFolderLock &operator=(const TOutputFolderLock &) = delete;

    // Takes the folder for this copy. listKey: what tells the list's entries
    // apart (a digest of them); listName: how the user named the list. Empty
    // on success, else why not, naming the copy that writes there.
    QString acquire(const QString &folder, const QByteArray &listKey, int shard, int shards,
                    const QString &listName);

private:
    int FFd = -1;
    QString FPath;
};
