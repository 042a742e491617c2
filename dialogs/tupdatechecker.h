#pragma once

#include "dialogs/updatenotice.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The update check: whether this start may check (the day's count in the
// store), then an https GET of a small JSON document on the maker's site,
// {"version": "2.5", "downloadPage": "https://..."}, without blocking the
// window. A failed check leaves both texts empty and shows nothing.
class TUpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5000;

    explicit TUpdateChecker(const QString &storePath, QObject *parent = nullptr);
    void start();

    // UpdateCheckDone, NewestVersion, DownloadPage, UpdateNoticeWanted.
    bool done() const { return FDone; }
    const QString &newestVersion() const { return FNewestVersion; }
    const QString &downloadPage() const { return FDownloadPage; }
    bool noticeWanted() const { return FNoticeWanted; }
    // The "ShowUpdate" value read when the check started.
    int showUpdate() const { return FStored.showUpdate; }

Q_SIGNALS:
    void finished();

private:
    void answered();
    void finish();

    QString FStorePath;
    QNetworkAccessManager *FNetwork;
    QNetworkReply *FReply = nullptr;
    TUpdateRecord FStored;
    TUpdateCheckPlan FPlan;
    QString FToday;
    QString FNewestVersion;
    QString FDownloadPage;
    bool FNoticeWanted = false;
    bool FDone = false;
};
