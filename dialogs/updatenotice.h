#pragma once

#include <QDate>
#include <QString>

// The rules of the update notice, apart from its window and the network.

// The values the update notice keeps between runs, in a store of its own.
struct TUpdateRecord {
    int showUpdate = 1;
    QString lastUpdateCheck;
    int lastUpdateCheckCount = 0;
};

// What this start does: whether to check, and the record to store first.
struct TUpdateCheckPlan {
    bool check = false;
    TUpdateRecord record;
};

// At most five checks a calendar day, none when notifications are off.
TUpdateCheckPlan PlanUpdateCheck(const TUpdateRecord &stored, const QString &today);

// The notice is shown for any other version whose digits, the dots removed,
// read as a whole number, on the first three checks of a day.
bool UpdateNoticeWanted(const QString &newestVersion, const QString &appVersion, const TUpdateRecord &stored,
                        const QString &today, int count);

// The date as the user's short date format writes it.
QString ShortDateText(const QDate &date);

// The download page opened from the notice: the answer's, when it is an https
// address, else the maker's home page.
QString NoticeTarget(const QString &downloadPage);

// The per-user store of the update-notice values, apart from settings.ini.
QString UpdateStorePath();
TUpdateRecord ReadUpdateRecord(const QString &path);
// False when the store cannot be written (which the caller may ignore).
bool WriteUpdateRecord(const QString &path, const TUpdateRecord &record);
