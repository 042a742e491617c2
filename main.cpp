#include "app/programoutput.h"
#include "ui/startup.h"

#include <exception>

int main(int argc, char **argv) {
    try {
        return RunGlintpage(argc, argv);
    } catch (const std::exception &e) {
        // Whatever escaped is reported as a failure, never as an abort.
        SayLine(QString::fromUtf8(e.what()));
        return 1;
    }
}
