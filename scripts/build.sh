#!/bin/sh
# Configures and builds Glintpage into ./build (or $GLINTPAGE_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
build="${GLINTPAGE_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
