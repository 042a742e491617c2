/*
 * Reads the stored record, asks PlanUpdateCheck whether to go on, and turns the JSON answer into
 * the texts and the flag that the getters give. Both paths end in finish(), which sets FDone
 * before emitting finished(). Without a check that happens inside start(), so connect to the
 * signal before calling it.
 */
#include "dialogs/tupdatechecker.h"

#include "app/identity.h"
#include "dialogs/makerrequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TUpdateChecker::TUpdateChecker(const QString &storePath, QObject *parent)
    : QObject(parent), FStorePath(storePath), FNetwork(new QNetworkAccessManager(this)) {}

void TUpdateChecker::start() {
    FStored = ReadUpdateRecord(FStorePath);
    FToday = ShortDateText(QDate::currentDate());
    FPlan = PlanUpdateCheck(FStored, FToday);
    if (!FPlan.check) {
        finish();
        return;
    }
    // Stored before the request, so a failed check counts too. FStored keeps the old values, which
    // answered() still needs.
    WriteUpdateRecord(FStorePath, FPlan.record);
    FReply = FNetwork->get(MakerRequest(u"/update/"_s + AppProductName.toLower() + u".json"_s, kTimeoutMs));
    connect(FReply, &QNetworkReply::finished, this, &TUpdateChecker::answered);
    // The reply is the timer's context, so nothing fires once it is deleted; an abort ends in
    // answered() with an error.
    QTimer::singleShot(kTimeoutMs, FReply, &QNetworkReply::abort);
}

void TUpdateChecker::answered() {
    QNetworkReply *reply = FReply;
    FReply = nullptr;
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        const QJsonObject answer = QJsonDocument::fromJson(reply->read(64 * 1024)).object();
        FNewestVersion = answer.value(u"version"_s).toString();
        FDownloadPage = answer.value(u"downloadPage"_s).toString();
        FNoticeWanted =
            !FNewestVersion.isEmpty() && UpdateNoticeWanted(FNewestVersion, AppVersion, FStored, FToday,
                                                            FPlan.record.lastUpdateCheckCount);
    }
    finish();
}

void TUpdateChecker::finish() {
    FDone = true;
    Q_EMIT finished();
}
