#!/bin/sh
# Configures and builds Glintpage into ./build (or $GLINTPAGE_BUILD_DIR).
# Arguments before "--target" go to CMake's configure step
# (-DGLINTPAGE_SANITIZE=..., ...); "--target T..." builds only those targets.
set -eu
cd "$(dirname "$0")/.."
build="${GLINTPAGE_BUILD_DIR:-build}"
configure=""
targets=""
while [ $# -gt 0 ]; do
    if [ "$1" = "--target" ]; then
        shift
        targets="$*"
        break
    fi
    configure="$configure $1"
    shift
done
# Ninja where the folder is new: it runs CMake's code generators and the
# compiler with less waiting than make does; a folder made before keeps its
# generator.
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    configure="-G Ninja $configure"
fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $configure
if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$(nproc)" --target $targets
else
    cmake --build "$build" -j"$(nproc)"
fi
