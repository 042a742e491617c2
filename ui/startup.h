#pragma once

// The process entry: marks the running copy, builds the application and the
// main window, and runs until the window closes. Returns the exit code.
int RunGlintpage(int argc, char **argv);
