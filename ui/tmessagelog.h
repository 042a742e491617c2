#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

class QDialog;
class QWidget;

// What the program told the user since it started, with the time of each,
// so that a message the status bar has since replaced can be read again.
class TMessageLog : public QObject {
    Q_OBJECT
public:
    // The oldest messages go once there are more: a long session stays small.
    static constexpr int kMaxMessages = 1000;

    struct TMessage {
        QDateTime time;
        QString text;
    };

    explicit TMessageLog(QObject *parent = nullptr);

    void add(const QString &text);
    const QList<TMessage> &messages() const { return FMessages; }
    // One line each, oldest first: "hh:mm:ss  text".
    QString lines() const;

    // A window over the messages, selectable and copyable; it frees itself when closed.
    QDialog *showIn(QWidget *window) const;

Q_SIGNALS:
    void Added(const TMessageLog::TMessage &message);

private:
    QList<TMessage> FMessages;
};
