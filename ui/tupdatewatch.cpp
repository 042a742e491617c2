/*
 * A repeating timer first starts the check and then polls it, and the outcome sets the menu item's
 * state and may open a notice.
 */
#include "ui/tupdatewatch.h"

#include "dialogs/tnewver.h"
#include "dialogs/tupdatechecker.h"

#include <QAction>
#include <QTimer>

TUpdateWatch::TUpdateWatch(QAction *UpdateNotifications1, const QString &storePath, int checkerMs,
                           int noticeTickMs, QObject *parent)
    : QObject(parent), FItem(UpdateNotifications1), FStorePath(storePath), TimerChecker(new QTimer(this)),
      FChecker(new TUpdateChecker(storePath, this)), FNoticeTickMs(noticeTickMs) {
    FItem->setCheckable(true);
    FItem->setChecked(true);
    FItem->setEnabled(false);
    connect(TimerChecker, &QTimer::timeout, this, &TUpdateWatch::TimerCheckerTimer);
    // Connected to triggered, which setChecked() does not emit, so showing the checker's result
    // never writes the record.
    connect(FItem, &QAction::triggered, this, &TUpdateWatch::UpdateNotifications1Click);
    TimerChecker->start(checkerMs);
}

void TUpdateWatch::TimerCheckerTimer() {
    if (!FStarted) {
        FStarted = true;
        FChecker->start();
        return;
    }
    // The first tick only starts the check, so with the default 1000 ms the outcome is seen after
    // two seconds at the earliest.
    if (!FChecker->done())
        return;
    TimerChecker->stop();
    FItem->setEnabled(true);
    FItem->setChecked(FChecker->showUpdate() != 0);
    if (FChecker->noticeWanted())
        FNotice = new TNewVer(FChecker->newestVersion(), FChecker->downloadPage(), FNoticeTickMs);
    Q_EMIT Settled();
}

void TUpdateWatch::UpdateNotifications1Click() {
    // The action has already toggled its own check mark.
    TUpdateRecord record = ReadUpdateRecord(FStorePath);
    // Only this field changes in the record just read; the others are written back as they were.
    record.showUpdate = FItem->isChecked() ? 1 : 0;
    WriteUpdateRecord(FStorePath, record);
}
