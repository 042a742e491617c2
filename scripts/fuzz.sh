#!/bin/sh
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer, in the sanitizer build: scripts/build-sanitize.sh)
# and runs each for a bounded time, as many side by side as the machine has
# cores, starting from its seed corpus in tests/fuzz/corpus/ and its
# dictionary. Prints the executions and the coverage each reached; fails when
# any target finds a crash, a hang, a leak, a sanitizer report or a broken
# invariant (the input is kept under build-sanitize/findings/).
#   scripts/fuzz.sh [TARGET|all] [SECONDS]     defaults: all, 20
set -eu
cd "$(dirname "$0")/.."
WHICH="${1:-all}"
SECONDS_EACH="${2:-20}"
BUILD=build-sanitize

# GLINTPAGE_FUZZ_BUILT=1: the caller built them already (and may be building
# the same folder on), so this run builds nothing.
[ "${GLINTPAGE_FUZZ_BUILT:-0}" = 1 ] || scripts/build-sanitize.sh glintpage_fuzzers >/dev/null

if [ "$WHICH" = all ]; then
    TARGETS=$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
else
    TARGETS="$WHICH"
fi

mkdir -p "$BUILD/findings"
# One target's run; its log and its result ("ok" or "FAILED") go beside its findings.
fuzz_one() {
    t="$1"
    work="$BUILD/corpus/$t"
    mkdir -p "$work"
    dict=""
    [ -f "tests/fuzz/$t.dict" ] && dict="-dict=tests/fuzz/$t.dict"
    # shellcheck disable=SC2086
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp" \
        "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" $dict \
        "$work" "tests/fuzz/corpus/$t" >"$BUILD/findings/$t.log" 2>&1; then
        echo ok >"$BUILD/findings/$t.result"
    else
        echo FAILED >"$BUILD/findings/$t.result"
    fi
}

running=0
for t in $TARGETS; do
    rm -f "$BUILD/findings/$t.result"
    echo "fuzz: $t for ${SECONDS_EACH}s"
    fuzz_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$(nproc)" ]; then
        wait
        running=0
    fi
done
wait

status=0
summary=""
for t in $TARGETS; do
    log="$BUILD/findings/$t.log"
    result=$(cat "$BUILD/findings/$t.result" 2>/dev/null || echo FAILED)
    if [ "$result" != ok ]; then
        status=1
        tail -n 40 "$log" >&2
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | sed 's/cov: //')
    summary="$summary$(printf '%-26s %-7s %12s execs %7s edges' "$t" "$result" "${execs:-?}" "${edges:-?}")
"
done
printf '\n%s' "$summary"
exit $status
