#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

// Posts a feedback form to the maker's endpoint without blocking the window:
// over https, once more over https when the first attempt fails in transport
// (never over plain http, which would carry the user's text and address in
// the clear). Each attempt stops after 3 s without traffic or 6 s in all.
class TFeedbackPoster : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 3000;
    static constexpr int kAttemptMs = 6000;
    static constexpr int kAttempts = 2;

    explicit TFeedbackPoster(QObject *parent = nullptr);
    void post(const QByteArray &form);
    bool busy() const { return FReply != nullptr; }

Q_SIGNALS:
    // The endpoint's answer (its body, whatever its status), or empty after
    // two failed attempts.
    void finished(const QByteArray &answer);

private:
    void attempt();
    void attemptEnded();

    QNetworkAccessManager *FNetwork;
    QNetworkReply *FReply = nullptr;
    QByteArray FForm;
    int FAttempt = 0;
};
