#!/bin/sh
# Installs what Glintpage needs, builds it and runs the whole test suite.
# As root the suite runs in a network namespace of its own that has only a
# loopback device, so nothing a test or the browser engine does can leave
# the machine.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build="${GLINTPAGE_BUILD_DIR:-build}"
cd "$build"
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net sh -c 'ip link set lo up && exec ctest --output-on-failure "$@"' ctest "$@"
fi
exec ctest --output-on-failure "$@"
