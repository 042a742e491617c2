/*
 * Decides when to check for updates and when to show the notice, and keeps the values for this in
 * an ini file. PlanUpdateCheck and UpdateNoticeWanted work on their arguments alone;
 * ReadUpdateRecord and WriteUpdateRecord do the file access. A caller reads a record, plans,
 * writes the planned one, then gives UpdateNoticeWanted the record as first read together with the
 * new count.
 */
#include "dialogs/updatenotice.h"

#include "app/apperror.h"
#include "app/identity.h"
#include "app/inistore.h"
#include "app/makersite.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"Settings"_s;

} // namespace

// The day is compared as text. With 4 checks stored for today the plan checks and records 5; with
// 5 it refuses and leaves the record as it was. Another day starts again at 1.
TUpdateCheckPlan PlanUpdateCheck(const TUpdateRecord &stored, const QString &today) {
    TUpdateCheckPlan plan;
    plan.record = stored;
    if (stored.showUpdate == 0)
        return plan;
    const bool sameDay = stored.lastUpdateCheck == today;
    if (sameDay && stored.lastUpdateCheckCount >= 5)
        return plan;
    plan.check = true;
    plan.record.lastUpdateCheck = today;
    plan.record.lastUpdateCheckCount = sameDay ? stored.lastUpdateCheckCount + 1 : 1;
    return plan;
}

// Any differing text counts, an older version too. "2.5" becomes 25 and passes; "2.5b", an empty
// text or a number too long for 64 bits does not.
bool UpdateNoticeWanted(const QString &newestVersion, const QString &appVersion, const TUpdateRecord &stored,
                        const QString &today, int count) {
    if (newestVersion == appVersion)
        return false;
    bool whole = false;
    QString(newestVersion).remove(u'.').toLongLong(&whole, 10);
    return whole && (stored.lastUpdateCheck != today || count <= 3);
}

QString ShortDateText(const QDate &date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString NoticeTarget(const QString &downloadPage) {
    const QUrl url(downloadPage, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty())
        return downloadPage;
    return MakerUrl(u"/"_s);
}

QString UpdateStorePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(AppCompanyName + u'/' + AppProductName + u"/updates.ini"_s);
}

TUpdateRecord ReadUpdateRecord(const QString &path) {
    TMemIniFile store(path);
    TUpdateRecord record;
    try {
        store.load();
    } catch (const TAppError &) {
        return record; // an unreadable store counts as notifications on, no checks made
    }
    // The defaults match those of TUpdateRecord, so a missing key and an unreadable store give the
    // same values.
    record.showUpdate = store.readInteger(kSection, u"ShowUpdate"_s, 1);
    record.lastUpdateCheck = store.readString(kSection, u"LastUpdateCheck"_s, QString());
    record.lastUpdateCheckCount = store.readInteger(kSection, u"LastUpdateCheckCount"_s, 0);
    return record;
}

bool WriteUpdateRecord(const QString &path, const TUpdateRecord &record) {
    TMemIniFile store(path);
    try {
        store.load();
    } catch (const TAppError &) {
        // Rewritten from these values alone.
    }
    store.writeInteger(kSection, u"ShowUpdate"_s, record.showUpdate);
    store.writeString(kSection, u"LastUpdateCheck"_s, record.lastUpdateCheck);
    store.writeInteger(kSection, u"LastUpdateCheckCount"_s, record.lastUpdateCheckCount);
    try {
        // The folder may not exist yet on a first run.
        QDir().mkpath(QFileInfo(path).absolutePath());
        store.updateFile();
    } catch (const TAppError &) {
        return false;
    }
    return true;
}
