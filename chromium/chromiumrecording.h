#pragma once

#include "chromium/devtoolsconnection.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class TExchangeRecorder;

// What a Chromium page sends and receives, handed to a recorder while a run
// is archived. Each answer is held before the page gets it: a small body is
// read whole then, a long one (or one of unknown length) is streamed as the
// page reads it; either way the page gets the whole body, whatever the
// recorder keeps of it. A page's downloads are not recorded. Frames of other
// sites, which Chromium runs apart, are attached as they start and recorded
// alike.
class TChromiumRecording {
public:
    using TCommand = std::function<void(const QString &method, const QJsonObject &params,
                                        TDevToolsConnection::TReply reply)>;
    TChromiumRecording(TCommand command, TDevToolsConnection *connection)
        : FCommand(std::move(command)), FConnection(connection) {}

    void setRecorder(TExchangeRecorder *recorder) { FRecorder = recorder; }
    bool active() const { return FRecorder != nullptr; }

    // An answer held at Fetch's response stage; then lets the page have it,
    // once what the recorder needs of it is taken.
    void paused(const QJsonObject &params, std::function<void()> then);
    // The page's Network events: the pieces and ends of streamed bodies.
    void networkEvent(const QString &method, const QJsonObject &params);
    // What the page's session is told before its load: frames of other sites are attached.
    void preparePage(const std::function<void(const QString &method, const QJsonObject &params)> &call);
    // A frame of the page attached (Target.attachedToTarget): recorded as the page is.
    void attached(const QJsonObject &params);
    // An event of a session; true when it was an attached frame's, and taken.
    bool frameEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    // The page went: bodies still coming end as broken off.
    void pageGone();

private:
    void pausedIn(const TCommand &command, const QJsonObject &params, std::function<void()> then);
    void readWhole(const TCommand &command, int handle, const QString &requestId, std::function<void()> then);
    TCommand frameCommand(const QString &sessionId) const;

    TCommand FCommand;
    QPointer<TDevToolsConnection> FConnection;
    // The sessions of the page's frames of other sites.
    QSet<QString> FFrames;
    TExchangeRecorder *FRecorder = nullptr;
    // Streamed bodies by their Network request id.
    QHash<QString, int> FStreams;
};
