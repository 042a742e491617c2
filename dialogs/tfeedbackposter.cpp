#include "dialogs/tfeedbackposter.h"

#include "dialogs/makerrequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TFeedbackPoster::TFeedbackPoster(QObject *parent)
    : QObject(parent), FNetwork(new QNetworkAccessManager(this)) {}

void TFeedbackPoster::post(const QByteArray &form) {
    if (FReply)
        return;
    FForm = form;
    FAttempt = 0;
    attempt();
}

void TFeedbackPoster::attempt() {
    ++FAttempt;
    QNetworkRequest request = MakerRequest(u"/php/feedback.php"_s, kIdleMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    FReply = FNetwork->post(request, FForm);
    connect(FReply, &QNetworkReply::finished, this, &TFeedbackPoster::attemptEnded);
    // Bound to the reply: it goes with it once the attempt has ended.
    QTimer::singleShot(kAttemptMs, FReply, &QNetworkReply::abort);
}

void TFeedbackPoster::attemptEnded() {
    QNetworkReply *reply = FReply;
    FReply = nullptr;
    reply->deleteLater();
    // An HTTP error status still brings the endpoint's answer; only a
    // transport failure (no connection, time-out, TLS) is tried again.
    const bool answered = reply->error() == QNetworkReply::NoError ||
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (answered) {
        Q_EMIT finished(reply->readAll());
        return;
    }
    if (FAttempt < kAttempts) {
        attempt();
        return;
    }
    Q_EMIT finished({});
}
