#!/bin/sh
# Installs what Glintpage needs, checks the formatting, builds with warnings
# as errors and runs the whole test suite; beside it, at the lowest priority,
# it builds again with the address and undefined-behaviour sanitizers
# (scripts/build-sanitize.sh) and runs the tests that do not start the
# browser engine (Chromium brings its own allocator and cannot run under
# them), and every fuzz target runs briefly from the same sanitizer build
# (GLINTPAGE_FUZZ_SECONDS each, 20 by default; 0 skips them), so a parser
# that crashes on an input it once survived is caught here.
# GLINTPAGE_SANITIZE=0 skips the sanitizer suite. As root the tests run in a
# network namespace of their own that has only a loopback device, so nothing
# a test or the browser engine does can leave the machine.
#
# scripts/test.sh --under-load runs the main suite (and what runs beside it) beside twice
# as many busy loops as the machine has cores, as on a machine doing other
# work; every test must pass there too.
set -eu
cd "$(dirname "$0")/.."

under_load=0
if [ "${1:-}" = "--under-load" ]; then
    under_load=1
    shift
fi
busy_pids=""
cupsd_pid=""
start_load() {
    [ "$under_load" = 1 ] || return 0
    for _ in $(seq $(($(nproc) * 2))); do
        sh -c 'while :; do :; done' &
        busy_pids="$busy_pids $!"
    done
    echo "test: the suite runs beside $(($(nproc) * 2)) busy loops"
}
stop_load() {
    for pid in $busy_pids; do kill "$pid" 2>/dev/null || true; done
    busy_pids=""
}
beside_pid=""
cleanup() {
    stop_load
    [ -z "$beside_pid" ] || kill "$beside_pid" 2>/dev/null || true
    [ -z "$cupsd_pid" ] || kill "$cupsd_pid" 2>/dev/null || true
}
trap cleanup EXIT
# Each stage's time, printed at the end.
stage_times=""
stage_began=$(date +%s)
end_stage() {
    now=$(date +%s)
    stage_times="$stage_times$(printf '  %-50s %5d s' "$1" $((now - stage_began)))
"
    stage_began=$now
}

scripts/install-deps.sh clang-format
scripts/check-format.sh
scripts/check-layers.sh
end_stage "packages, the format and the layers check"
# The run command's configuration (warnings are errors in every build here),
# so that what it built is not built again.
GLINTPAGE_BUILD_DIR="${GLINTPAGE_BUILD_DIR:-build}" scripts/build.sh
GLINTPAGE_BUILD_DIR="${GLINTPAGE_BUILD_DIR:-build}" scripts/install-test-peers.sh
end_stage "the program and its tests"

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

# The sanitizer build, its suite and the fuzz targets run beside the main
# suite, at the lowest priority: they take the processor time the main
# suite's tests leave while they wait for a page, a time-out or a child
# process, and give it back whenever a test wants it. Their own times go to
# a file, their output to a log that is shown when one of them fails.
beside_log="${GLINTPAGE_BUILD_DIR:-build}/beside-the-main-suite.log"
beside_times="${GLINTPAGE_BUILD_DIR:-build}/beside-the-main-suite.times"
: >"$beside_log"
: >"$beside_times"
beside() {
    renice -n 19 -p "$(exec sh -c 'echo $PPID')" >/dev/null
    began=$(date +%s)
    lap() {
        now=$(date +%s)
        printf '  %-50s %5d s\n' "$1" $((now - began)) >>"$beside_times"
        began=$now
    }
    # The fuzz targets first: they run for a time of their own while the
    # sanitizer tests are built and run.
    fuzz_pid=""
    if [ "${GLINTPAGE_FUZZ_SECONDS:-20}" != 0 ]; then
        scripts/build-sanitize.sh glintpage_fuzzers || return 1
        lap "the sanitizer build of the fuzz targets"
        # They run for a time, not for a work: idle-only, they never take a
        # core from the builds and suites, only what those leave.
        GLINTPAGE_FUZZ_BUILT=1 chrt --idle 0 scripts/fuzz.sh all "${GLINTPAGE_FUZZ_SECONDS:-20}" &
        fuzz_pid=$!
    fi
    if [ "${GLINTPAGE_SANITIZE:-1}" != 0 ]; then
        scripts/build-sanitize.sh glintpage_engine_free_tests || return 1
        lap "the sanitizer build of its tests"
        (cd build-sanitize && run_ctest -j"$(nproc)" -LE webengine "$@") || return 1
        lap "the sanitizer suite"
    fi
    if [ -n "$fuzz_pid" ]; then
        wait "$fuzz_pid" || return 1
        lap "the rest of the fuzz targets' time"
    fi
}
beside "$@" >"$beside_log" 2>&1 &
beside_pid=$!

start_load
main_status=0
# Two tests more than cores: much of the suite's time is its pages' own
# waits (timers, time-outs, delays), which other tests fill; on two slow
# cores the suite took a sixth less time than with one more.
(cd "${GLINTPAGE_BUILD_DIR:-build}" && run_ctest -j"$(($(nproc) + 2))" "$@") || main_status=$?
stop_load
end_stage "the main suite"
# The five tests that took longest, where the time of the suite goes first.
slowest=$(awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3} /^Test time = /{printf "  %-50s %5.0f s\n", name, $4}' \
    "${GLINTPAGE_BUILD_DIR:-build}/Testing/Temporary/LastTest.log" | sort -k2 -rn | head -5)
beside_status=0
wait "$beside_pid" || beside_status=$?
beside_pid=""
end_stage "what ran beside it, after the main suite ended"
if [ "$beside_status" != 0 ]; then
    cat "$beside_log"
    echo "test: the sanitizer build, its suite or the fuzz targets failed (above; $beside_log)" >&2
    exit 1
fi
[ "$main_status" = 0 ] || exit "$main_status"
grep -E "^fuzz: " "$beside_log" || true
printf '\ntest: every stage passed\n%s' "$stage_times"
printf '\ntest: beside the main suite, from its start\n%s' "$(cat "$beside_times")"
printf '\ntest: the slowest tests of the main suite\n%s\n' "$slowest"
