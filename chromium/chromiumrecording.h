#pragma once

#include "chromium/devtoolsconnection.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

class TExchangeRecorder;

// What a Chromium page sends and receives, handed to a recorder while a run
// is archived. Each answer is held before the page gets it: a small body is
// read whole then, a long one (or one of unknown length) is streamed as the
// page reads it; either way the page gets the whole body, whatever the
// recorder keeps of it. A page's downloads are not recorded.
class TChromiumRecording {
public:
    using TCommand = std::function<void(const QString &method, const QJsonObject &params,
                                        TDevToolsConnection::TReply reply)>;
    explicit TChromiumRecording(TCommand command) : FCommand(std::move(command)) {}

    void setRecorder(TExchangeRecorder *recorder) { FRecorder = recorder; }
    bool active() const { return FRecorder != nullptr; }

    // An answer held at Fetch's response stage; then lets the page have it,
    // once what the recorder needs of it is taken.
    void paused(const QJsonObject &params, std::function<void()> then);
    // The page's Network events: the pieces and ends of streamed bodies.
    void networkEvent(const QString &method, const QJsonObject &params);
    // The page went: bodies still coming end as broken off.
    void pageGone();

private:
    void readWhole(int handle, const QString &requestId, std::function<void()> then);

    TCommand FCommand;
    TExchangeRecorder *FRecorder = nullptr;
    // Streamed bodies by their Network request id.
    QHash<QString, int> FStreams;
};
