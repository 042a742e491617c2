/*
 * Keeps failure callbacks in a hash under rising call numbers until end or failAll takes them out.
 */
#include "capture/pendinganswers.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

int TPendingAnswers::begin(std::function<void(const QString &)> fail) {
    const int call = FNext++;
    FFails.insert(call, std::move(fail));
    return call;
}

bool TPendingAnswers::end(int call) {
    return FFails.remove(call) > 0;
}

void TPendingAnswers::failAll(QObject *context, const QString &why) {
    // Emptied before anything is queued, so end already returns false for these calls.
    const auto open = std::exchange(FFails, {});
    for (const auto &fail : open)
        QMetaObject::invokeMethod(
            context, [fail, why] { fail(why); }, Qt::QueuedConnection);
}
