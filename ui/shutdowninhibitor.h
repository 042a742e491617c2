#pragma once

#include <QObject>
#include <QString>

// Holds off a log-off or shutdown while the program closes itself: a
// systemd-logind "delay" inhibitor carrying the reason text, where logind
// answers on the system bus. When logind announces the shutdown, the program
// is asked to close through its usual handshake.
class TShutdownInhibitor : public QObject {
    Q_OBJECT
public:
    // who: the program's name as the session shows it.
    TShutdownInhibitor(const QString &who, const QString &reason, QObject *parent = nullptr);
    ~TShutdownInhibitor() override;

    // Whether logind took the reason.
    bool registered() const { return FFd >= 0; }

Q_SIGNALS:
    void shutdownRequested();

private Q_SLOTS:
    void prepareForShutdown(bool starting);

private:
    int FFd = -1;
};
