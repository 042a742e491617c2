#!/bin/sh
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its seed corpus in tests/fuzz/corpus/ and its dictionary. Prints the
# executions and the coverage each reached; fails when any target finds a
# crash, a hang, a leak, a sanitizer report or a broken invariant (the input
# is kept under build-fuzz/findings/).
#   scripts/fuzz.sh [TARGET|all] [SECONDS]     defaults: all, 20
set -eu
cd "$(dirname "$0")/.."
WHICH="${1:-all}"
SECONDS_EACH="${2:-20}"
BUILD=build-fuzz

scripts/install-deps.sh clang-14 libfuzzer-14-dev
# Warnings are gcc's errors in the other builds; clang's own set is not held to that here.
cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DGLINTPAGE_FUZZ=ON -DGLINTPAGE_SANITIZE=address,undefined -DGLINTPAGE_WERROR=OFF >/dev/null
cmake --build "$BUILD" --target glintpage_fuzzers -j"$(nproc)"

if [ "$WHICH" = all ]; then
    TARGETS=$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
else
    TARGETS="$WHICH"
fi

mkdir -p "$BUILD/findings"
status=0
summary=""
for t in $TARGETS; do
    work="$BUILD/corpus/$t"
    mkdir -p "$work"
    dict=""
    [ -f "tests/fuzz/$t.dict" ] && dict="-dict=tests/fuzz/$t.dict"
    log="$BUILD/findings/$t.log"
    echo "fuzz: $t for ${SECONDS_EACH}s"
    # shellcheck disable=SC2086
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp" \
        "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" $dict \
        "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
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
