#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QObject;

// What an engine owes the callers of its calls: each call is answered once,
// by its own end, or, when the page goes first (closed, crashed, replaced),
// with the reason, so that no caller waits for an answer that cannot come.
class TPendingAnswers {
public:
    // A call someone waits on; fail answers it should the page go first.
    int begin(std::function<void(const QString &why)> fail);
    // True when the call was still waited on: its own answer is given now.
    bool end(int call);
    bool waiting(int call) const { return FFails.contains(call); }
    // Answers every call still waited on with why, from context's event
    // loop: after the call that found the page gone has returned.
    void failAll(QObject *context, const QString &why);

private:
    QHash<int, std::function<void(const QString &)>> FFails;
    int FNext = 1;
};
