#include "ui/startup.h"

int main(int argc, char **argv) {
    return RunGlintpage(argc, argv);
}
