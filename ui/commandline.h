#pragma once

#include "capture/captureoptions.h"

#include <QString>
#include <QStringList>

// What the command line asks for: one address and one output path.
struct TCommandLine {
    bool present = false; // any parameters at all
    bool valid = false;   // both values found and not empty
    QString input;
    QString output;
};

// Reads "-input" and "-output", each followed by "=" or a blank and its value,
// from the parameters joined by single blanks. The first "-output" ends the
// input, so "-input" must come first; names match case-sensitively. A
// command line that gives either switch as a parameter more than once is
// invalid.
TCommandLine ParseCommandLine(const QStringList &parameters);

// The switches a one-shot command line may give before "-input": "--engine
// chromium|embedded" (or "--engine=..."), "--no-sandbox" and the capture
// options the batch takes ("--wait-for SELECTOR", "--paper=a4", ...). They
// are taken out of *parameters only when "-input" follows them; otherwise
// nothing is taken and the line is not a one-shot one. error names a switch
// at fault.
struct TOneShotSwitches {
    bool taken = false;
    QString engine; // empty: not asked for
    bool noSandbox = false;
    // "--timeout SECONDS": how long the page is given; 0: the one-shot's own 120 s.
    double timeoutSeconds = 0;
    TCaptureOptions capture;
    QString error;
};
TOneShotSwitches TakeOneShotSwitches(QStringList *parameters);
