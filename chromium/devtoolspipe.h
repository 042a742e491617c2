#pragma once

#include "chromium/chromiumprocess.h"
#include "chromium/devtoolsconnection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

// The run's Chromium and the DevTools connection to it, over the pipe of its
// descriptors 3 and 4: started on the first call, and again on the first call
// after it ended. A Chromium that hangs (a call to the browser itself
// unanswered in time), talks what is not the protocol or floods is ended; its
// end is seen by its process, even while something it started still holds
// the pipe, and every open call is answered with the reason.
class TDevToolsPipe : public QObject {
    Q_OBJECT
public:
    using TReply = TDevToolsConnection::TReply;
    static constexpr int kDeadlineMs = TDevToolsConnection::kDeadlineMs;
    static constexpr int kLongDeadlineMs = TDevToolsConnection::kLongDeadlineMs;

    explicit TDevToolsPipe(TChromiumLaunch launch, QObject *parent = nullptr);
    // Asks Chromium to close, and ends it when it does not.
    ~TDevToolsPipe() override;

    // Starts Chromium unless it runs; false, with the reason, when it cannot.
    bool start(QString *error);
    bool running() const { return FProcess.running(); }
    // The connection the pages' sessions speak over; opened by start().
    TDevToolsConnection *connection() { return &FConnection; }
    // Sends a call, to the browser or to a page's session, starting Chromium
    // first when it does not run; reply follows with its result or the error.
    void send(const QString &method, const QJsonObject &params, const QString &sessionId = QString(),
              TReply reply = {}, int deadlineMs = kDeadlineMs);
    // Starts Chromium and sees that it answers and makes a page; done gets
    // the reason when it does not, within deadlineMs.
    void probe(int deadlineMs, std::function<void(const QString &error)> done);
    // Hands Chromium cookies beside those it was started with (now, and on each start after).
    void addCookies(const QList<QNetworkCookie> &cookies);
    qint64 pid() const { return FProcess.pid(); }
    // The account Chromium runs as, when it is not ours (the program runs as root).
    QString account() const { return FProcess.launch().account.name; }
    uint accountUid() const { return FProcess.launch().account.uid; }
    uint accountGid() const { return FProcess.launch().account.gid; }

Q_SIGNALS:
    // Chromium ended (reason says how); told before the open calls are answered.
    void ended(const QString &reason);
    // Chromium did not take the cookies it was handed.
    void cookiesRefused(const QString &reason);

private:
    void lost(const QString &why);

    TChromiumProcess FProcess;
    QList<QNetworkCookie> FAddedCookies;
    TDevToolsConnection FConnection;
};
