#!/bin/sh
# Builds and runs the benchmarks and prints their figures. As root they run in
# a network namespace that has only a loopback device.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
bench="${GLINTPAGE_BUILD_DIR:-build}/bench/bench_batchrun"
run() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare --net sh -c 'ip link set lo up && "$@"' sh "$@"
    else
        "$@"
    fi
}
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for i in 1 2 3; do run "$bench" startup 2>/dev/null; done
run "$bench" run 10 1 2>/dev/null
run "$bench" run 100 1 2>/dev/null
for mode in load paste extract; do "${GLINTPAGE_BUILD_DIR:-build}/bench/bench_urllist" "$mode" 2>/dev/null; done
