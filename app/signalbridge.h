#pragma once

#include <QObject>

#include <QString>

class QSocketNotifier;

// "SIGTERM", "SIGINT" or "SIGHUP".
QString SignalName(int signalNumber);

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the thread that runs
// the event loop. The handler itself only writes one byte to a socket, which
// is all that is safe inside a signal handler.
class TSignalBridge : public QObject {
    Q_OBJECT
public:
    // From now on the signals are caught, though nothing tells of them until
    // a bridge exists: a copy told to end while it starts ends once it can.
    static void Catch();

    explicit TSignalBridge(QObject *parent = nullptr);
    ~TSignalBridge() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *FNotifier = nullptr;
};
