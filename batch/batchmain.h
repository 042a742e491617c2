#pragma once

#include <QStringList>

// The unattended batch run of "glintpage --batch LIST --output-dir DIR ...":
// answers the process's exit code (see BatchUsage()).
// arguments: argv without the program's name.
int RunBatch(int argc, char **argv, const QStringList &arguments);
