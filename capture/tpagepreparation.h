#pragma once

#include "capture/captureoptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class TBrowserEngine;

// What a loaded page is asked before its capture, for the batch, the
// one-shot and the window's runs alike: that it is ready (an element that
// has appeared, an expression that has turned true, a network that has gone
// quiet), then the run's style sheet and script. ready, or failed with the
// reason, follows start().
class TPagePreparation : public QObject {
    Q_OBJECT
public:
    // How often the page is asked, and how long the network must stay quiet.
    static constexpr int kPollMs = 100;
    static constexpr int kQuietMs = 500;

    explicit TPagePreparation(QObject *parent = nullptr);

    void useEngine(TBrowserEngine *engine);
    void setOptions(const TCaptureOptions &options) { FOptions = options; }
    // Whether the options ask anything of the page at all.
    bool needed() const;
    // Asks the page until it is ready, then prepares it.
    void start(double timeoutSeconds);
    void cancel();
    // What the page is still waited for, as the entry's failure says it.
    QString stillWaiting() const;

Q_SIGNALS:
    void ready();
    void failed(const QString &reason);

private:
    enum class TStep { Idle, Element, Expression, Network, Style, Script };

    void step();
    void ask(const QString &expression, std::function<void(const QVariant &value)> answered);
    void advance();
    void fail(const QString &reason);

    QPointer<TBrowserEngine> FEngine;
    TCaptureOptions FOptions;
    QTimer *FPoll;
    TStep FStep = TStep::Idle;
    // Counts starts: an answer for one given up is dropped.
    int FSerial = 0;
    double FTimeoutSeconds = 0;
    QElapsedTimer FQuietSince;
};
