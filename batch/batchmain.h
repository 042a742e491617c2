#pragma once

#include <QStringList>

// The unattended batch run of "glintpage --batch LIST --output-dir DIR ...":
// answers the process's exit code (see BatchUsage()).
int RunBatch(int argc, char **argv);
