/*
 * Brings a loaded page into the state the options ask for, in fixed steps: wait for an element, an
 * expression and a quiet network, then add the style and run the script. step() puts a question to
 * the page through ask(), and the answer either moves on with advance() or starts FPoll to try
 * again. A run ends with ready() or failed(), or silently with cancel(); FSerial ties each answer
 * to the run that asked.
 */
#include "capture/tpagepreparation.h"

#include "capture/tbrowserengine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// A text as a JavaScript string literal.
QString literal(const QString &text) {
    // QJsonDocument takes an array or object at the top, so the text travels in an array and loses
    // the brackets again: a"b becomes ["a\"b"], then "a\"b".
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

TPagePreparation::TPagePreparation(QObject *parent) : QObject(parent), FPoll(new QTimer(this)) {
    // Single shot: step() starts it again only once an answer is in, so questions never pile up on
    // a slow page.
    FPoll->setSingleShot(true);
    FPoll->setInterval(kPollMs);
    connect(FPoll, &QTimer::timeout, this, &TPagePreparation::step);
}

void TPagePreparation::useEngine(TBrowserEngine *engine) {
    cancel();
    FEngine = engine;
}

bool TPagePreparation::needed() const {
    return FOptions.hasReadiness() || !FOptions.style.isEmpty() || !FOptions.script.isEmpty();
}

void TPagePreparation::start(double timeoutSeconds) {
    ++FSerial;
    FTimeoutSeconds = timeoutSeconds;
    FStep = TStep::Element;
    FQuietSince.invalidate();
    // With no options set the steps fall through at once, and ready() is emitted before start()
    // returns.
    step();
}

void TPagePreparation::cancel() {
    ++FSerial;
    FStep = TStep::Idle;
    FPoll->stop();
}

QString TPagePreparation::stillWaiting() const {
    const QString within = u" within %1 s"_s.arg(FTimeoutSeconds);
    switch (FStep) {
    case TStep::Element:
        return u"the element %1 did not appear"_s.arg(FOptions.waitForSelector) + within;
    case TStep::Expression:
        return u"the expression %1 did not turn true"_s.arg(FOptions.waitForExpression) + within;
    case TStep::Network:
        return u"the network did not go idle"_s + within;
    case TStep::Style:
    case TStep::Script:
        return u"the page did not take the run's style or script"_s + within;
    case TStep::Idle:
        break;
    }
    return u"the page did not finish"_s + within;
}

void TPagePreparation::fail(const QString &reason) {
    cancel();
    Q_EMIT failed(reason);
}

void TPagePreparation::advance() {
    // Relies on the enumerators standing in the order the steps run; Script is the last and ends
    // in step() instead.
    FStep = TStep(int(FStep) + 1);
    step();
}

void TPagePreparation::ask(const QString &expression, std::function<void(const QVariant &)> answered) {
    FEngine->Evaluate(
        expression, [this, serial = FSerial, answered](const QVariant &value, const QString &error) {
            // cancel() and start() raise FSerial, so an answer to an older question is dropped.
            // For one that passes, FStep is still the step that asked, which the messages below
            // rely on.
            if (serial != FSerial)
                return;
            if (!error.isEmpty()) {
                switch (FStep) {
                case TStep::Element:
                    return fail(u"--wait-for: %1 is not a selector the page takes: %2"_s.arg(
                        FOptions.waitForSelector, error));
                case TStep::Expression:
                    return fail(u"--wait-for-js: %1"_s.arg(error));
                case TStep::Style:
                    return fail(u"--style: the page did not take the style sheet: %1"_s.arg(error));
                default:
                    return fail(u"--script: %1"_s.arg(error));
                }
            }
            answered(value);
        });
}

void TPagePreparation::step() {
    if (!FEngine)
        return;
    switch (FStep) {
    case TStep::Idle:
        return;
    case TStep::Element:
        if (FOptions.waitForSelector.isEmpty())
            return advance();
        // In the page and with a box: drawn, not merely there.
        return ask(u"(() => { const e = document.querySelector(%1); if (!e) return false;"
                   " const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; })()"_s.arg(
                       literal(FOptions.waitForSelector)),
                   [this](const QVariant &there) { there.toBool() ? advance() : FPoll->start(); });
    case TStep::Expression:
        if (FOptions.waitForExpression.isEmpty())
            return advance();
        // A promise is awaited across the polls: its end is kept in the page
        // (false starts the expression again), and a poll never blocks on it.
        return ask(
            u"(() => { const k = '__glintpageWaitFor';"
            " if (k in window) return window[k] === true;"
            " const r = (%1);"
            " if (r && typeof r.then === 'function') { window[k] = 'pending';"
            " r.then(v => { if (v) window[k] = true; else delete window[k]; }, () => { delete window[k]; });"
            " return false; }"
            " return !!r; })()"_s.arg(FOptions.waitForExpression),
            [this](const QVariant &value) { value.toBool() ? advance() : FPoll->start(); });
    case TStep::Network:
        // A count of -1, where the engine cannot tell, is not 0 and so counts as busy.
        if (!FOptions.waitNetworkIdle)
            return advance();
        // Nothing loading for kQuietMs on end.
        if (FEngine->RequestsInFlight() != 0)
            FQuietSince.invalidate();
        else if (!FQuietSince.isValid())
            FQuietSince.start();
        // One busy poll clears the stretch, so the quiet time is counted anew from the next poll
        // that finds no requests.
        if (FQuietSince.isValid() && FQuietSince.elapsed() >= kQuietMs)
            return advance();
        return FPoll->start();
    case TStep::Style:
        if (FOptions.style.isEmpty())
            return advance();
        return ask(u"(() => { const s = document.createElement('style'); s.textContent = %1;"
                   " (document.head || document.documentElement).appendChild(s); return true; })()"_s.arg(
                       literal(FOptions.style)),
                   [this](const QVariant &) { advance(); });
    case TStep::Script:
        if (FOptions.script.isEmpty()) {
            FStep = TStep::Idle;
            return Q_EMIT ready();
        }
        // The line breaks keep a script that ends in a // comment from swallowing the closing
        // part; the fixed true spares the engine carrying back a value of the script's own.
        return ask(u"(() => {\n%1\n;return true; })()"_s.arg(FOptions.script), [this](const QVariant &) {
            // Idle before the signal, so a slot may call start() again without its step being
            // overwritten.
            FStep = TStep::Idle;
            Q_EMIT ready();
        });
    }
}
