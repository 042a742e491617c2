#!/bin/sh
# Configures and builds Glintpage into ./build (or $GLINTPAGE_BUILD_DIR).
# Further arguments go to CMake's configure step (-DGLINTPAGE_WERROR=ON, ...).
set -eu
cd "$(dirname "$0")/.."
build="${GLINTPAGE_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
