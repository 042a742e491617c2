#!/bin/sh
# Installs what Glintpage needs, checks the formatting, builds with warnings
# as errors and runs the whole test suite; then builds again with the
# address and undefined-behaviour sanitizers and runs the tests that do not
# start the browser engine (Chromium brings its own allocator and cannot run
# under them). As root the tests run in a network namespace of their own that
# has only a loopback device, so nothing a test or the browser engine does
# can leave the machine. GLINTPAGE_SANITIZE=0 skips the sanitizer run. Last,
# every fuzz target runs briefly (GLINTPAGE_FUZZ_SECONDS each, 20 by default;
# 0 skips them), so a parser that crashes on an input it once survived is
# caught here.
#
# scripts/test.sh --under-load runs the same with twice as many busy loops as
# the machine has cores beside the suites, as on a machine doing other work;
# every test must pass there too.
set -eu
cd "$(dirname "$0")/.."

busy_pids=""
cupsd_pid=""
stop_helpers() {
    for pid in $busy_pids $cupsd_pid; do kill "$pid" 2>/dev/null || true; done
}
trap stop_helpers EXIT
if [ "${1:-}" = "--under-load" ]; then
    shift
    for _ in $(seq $(($(nproc) * 2))); do
        sh -c 'while :; do :; done' &
        busy_pids="$busy_pids $!"
    done
    echo "test: running beside $(($(nproc) * 2)) busy loops"
fi
scripts/install-deps.sh clang-format
scripts/check-format.sh
GLINTPAGE_BUILD_DIR="${GLINTPAGE_BUILD_DIR:-build}" scripts/build.sh -DGLINTPAGE_WERROR=ON

run_ctest() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare --net sh -c 'ip link set lo up && exec ctest --output-on-failure "$@"' ctest "$@"
    else
        ctest --output-on-failure "$@"
    fi
}

# The printing tests print to a queue of their own on a CUPS scheduler: one
# is started for the run when none answers (as root), and stopped after.
if [ "$(id -u)" -eq 0 ] && ! lpstat -r 2>/dev/null | grep -q "is running"; then
    /usr/sbin/cupsd -f &
    cupsd_pid=$!
    for _ in $(seq 100); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        sleep 0.1
    done
fi

(cd "${GLINTPAGE_BUILD_DIR:-build}" && run_ctest -j"$(nproc)" "$@")
if [ "${GLINTPAGE_SANITIZE:-1}" != 0 ]; then
    GLINTPAGE_BUILD_DIR=build-sanitize scripts/build.sh -DGLINTPAGE_WERROR=ON \
        -DGLINTPAGE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug >/dev/null
    (cd build-sanitize && run_ctest -j"$(nproc)" -LE webengine "$@")
fi
if [ "${GLINTPAGE_FUZZ_SECONDS:-20}" != 0 ]; then
    scripts/fuzz.sh all "${GLINTPAGE_FUZZ_SECONDS:-20}"
fi
