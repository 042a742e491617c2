/*
 * Turns the program's parameters into the values for a run without the user. TakeOneShotSwitches
 * removes the leading double-dash switches and leaves a list that begins with -input, and
 * ParseCommandLine reads the input and output values from a list of that form. Neither throws:
 * results carry flags, and faulty switches a message.
 */
#include "ui/commandline.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Joins the parameters with blanks, so a path split by the shell is whole again. "-input my
// list.txt -output=/tmp/x" has -output at 19: the output is the text from 27, and the input is
// what lies between 7 and 18, "my list.txt". When present is true but valid is false, the line was
// given but cannot be used.
TCommandLine ParseCommandLine(const QStringList &parameters) {
    TCommandLine result;
    result.present = !parameters.isEmpty();
    if (!result.present)
        return result;
    // A switch given twice would leave the rest of the line in a value and
    // write into folders named after it.
    for (const QString &name : {u"-input"_s, u"-output"_s}) {
        const auto isSwitch = [&name](const QString &p) { return p == name || p.startsWith(name + u'='); };
        if (std::count_if(parameters.begin(), parameters.end(), isSwitch) > 1)
            return result;
    }
    QString joined = parameters.join(u' ');
    // Each name is followed by one separating character, "=" or a blank.
    const qsizetype output = joined.indexOf(u"-output"_s);
    if (output >= 0) {
        result.output = joined.mid(output + 8);
        // Also drops the blank before the switch. At position 0 the limit matters, since left()
        // with a negative length returns the whole text. Nothing is then left to search, so
        // -output placed before -input is not valid.
        joined = joined.left(qMax<qsizetype>(0, output - 1));
    }
    const qsizetype input = joined.indexOf(u"-input"_s);
    if (input >= 0)
        result.input = joined.mid(input + 7);
    result.valid = !result.input.isEmpty() && !result.output.isEmpty();
    return result;
}

// Takes everything or nothing: the scan stops at the first parameter it does not know, and unless
// that one starts with -input the list stays as it was. A bad value does not stop the scan, so its
// message reaches the caller.
TOneShotSwitches TakeOneShotSwitches(QStringList *parameters) {
    TOneShotSwitches found;
    qsizetype at = 0;
    bool engineGiven = false;
    const QStringList valued = CaptureOptionsWithValue();
    const QStringList switches = CaptureSwitches();
    while (at < parameters->size()) {
        const QString &p = parameters->at(at);
        const QString name = p.mid(2).section(u'=', 0, 0);
        if (p.startsWith(u"--"_s) && (valued.contains(name) || switches.contains(name))) {
            // "--name=value", "--name value", or a switch alone.
            const bool inline_ = p.contains(u'=');
            const bool needsValue = valued.contains(name) && !inline_;
            // Leaves the position on the switch itself, so the -input test after the loop fails
            // and nothing is taken.
            if (needsValue && at + 1 >= parameters->size())
                break;
            const QString value = inline_      ? p.section(u'=', 1)
                                  : needsValue ? parameters->at(at + 1)
                                               : QString();
            const QString fault = TakeCaptureOption(name, value, &found.capture);
            if (!fault.isEmpty() && found.error.isEmpty())
                found.error = u"--%1: %2"_s.arg(name, fault);
            at += needsValue ? 2 : 1;
        } else if ((p == u"--timeout"_s && at + 1 < parameters->size()) || p.startsWith(u"--timeout="_s)) {
            const bool inline_ = p.contains(u'=');
            const QString value = inline_ ? p.section(u'=', 1) : parameters->at(at + 1);
            bool ok = false;
            // Fractions such as 0.5 are accepted.
            found.timeoutSeconds = value.toDouble(&ok);
            if ((!ok || found.timeoutSeconds <= 0 || found.timeoutSeconds > 86400) && found.error.isEmpty())
                found.error = u"--timeout: '%1' is not a number of seconds above 0, up to 86400"_s.arg(value);
            at += inline_ ? 1 : 2;
        } else if (p == u"--no-sandbox"_s) {
            found.noSandbox = true;
            ++at;
        } else if (p == u"--engine"_s && at + 1 < parameters->size()) {
            found.engine = parameters->at(at + 1);
            engineGiven = true;
            at += 2;
        } else if (p.startsWith(u"--engine="_s)) {
            found.engine = p.mid(9);
            engineGiven = true;
            ++at;
        } else {
            break;
        }
    }
    if (at == 0 || at >= parameters->size() || !parameters->at(at).startsWith(u"-input"_s))
        return {};
    found.taken = true;
    // The flag tells "--engine=" with an empty name, which is refused, from no switch at all.
    if (engineGiven && found.engine != u"chromium"_s && found.engine != u"embedded"_s)
        found.error = u"--engine: '%1' is neither chromium nor embedded"_s.arg(found.engine);
    if (found.error.isEmpty())
        found.error = SettleCaptureOptions(&found.capture);
    // Done only after the early return, and also when an error is set.
    parameters->remove(0, at);
    return found;
}
