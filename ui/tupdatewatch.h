#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "dialogs/tnewver.h"

class QAction;
class QTimer;
class TUpdateChecker;

// The main window's side of the update notice: TimerChecker starts the check
// on its first tick and, on the first tick after the check is done, enables
// the "Update Notifications" item and opens the notice when one is wanted.
// The item switches the notices on or off for the next start.
class TUpdateWatch : public QObject {
    Q_OBJECT
public:
    // noticeTickMs: the notice's countdown step; storePath: where the
    // notice's values are kept.
    TUpdateWatch(QAction *UpdateNotifications1, const QString &storePath, int checkerMs = 1000,
                 int noticeTickMs = 1000, QObject *parent = nullptr);

    void TimerCheckerTimer();
    void UpdateNotifications1Click();
    TNewVer *notice() const { return FNotice; }

Q_SIGNALS:
    // The check is done and the main window has reacted to it.
    void Settled();

private:
    QAction *FItem;
    QString FStorePath;
    QTimer *TimerChecker;
    TUpdateChecker *FChecker;
    QPointer<TNewVer> FNotice;
    int FNoticeTickMs;
    bool FStarted = false;
};
