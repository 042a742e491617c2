#pragma once

#include <QString>

#include <cstdio>

// The program's own lines go to the standard error it was started with. Once
// SendStandardErrorTo has run, everything else written there (the browser
// engine's processes, the libraries' warnings) goes to a log file instead, so
// a user or a script reading stderr sees the program's lines and nothing else.
std::FILE *ProgramStderr();

// Writes "glintpage: text" as one line on the program's stderr, whatever line
// breaks the text holds.
void SayLine(const QString &text);

// Points file descriptor 2, inherited by every process started from now on,
// at the end of logFile. False, with stderr left as it was, when the log
// cannot be opened.
bool SendStandardErrorTo(const QString &logFile);
