#!/bin/sh
# Builds, into ./build-sanitize, what runs under AddressSanitizer and
# UndefinedBehaviorSanitizer: the tests that do not start a browser engine
# (Chromium brings its own allocator and cannot run under them) and the
# libFuzzer targets. One clang build serves both, so the libraries they share
# are compiled once; it is unoptimised, which costs the fuzzers executions but
# shortens the build.
#   scripts/build-sanitize.sh [TARGET...]   default: the tests and the fuzzers
set -eu
cd "$(dirname "$0")/.."
targets="${*:-glintpage_engine_free_tests glintpage_fuzzers}"
scripts/install-deps.sh clang-14 libfuzzer-14-dev
# The tests read the program's identity from the main build's program (as
# data: they do not run it), so this build makes no engine of its own. The
# fuzz targets alone do not need it.
main="${GLINTPAGE_BUILD_DIR:-build}"
if [ "$targets" != glintpage_fuzzers ] && [ ! -x "$main/glintpage" ]; then
    GLINTPAGE_BUILD_DIR="$main" scripts/build.sh --target glintpage
fi
mkdir -p "$main"
program="$(cd "$main" && pwd)/glintpage"
# Warnings are gcc's errors in the main build; clang's own set is not held to that here.
# shellcheck disable=SC2086
GLINTPAGE_BUILD_DIR=build-sanitize scripts/build.sh -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
    -DGLINTPAGE_FUZZ=ON -DGLINTPAGE_SANITIZE=address,undefined -DGLINTPAGE_WERROR=OFF \
    -DGLINTPAGE_TEST_PROGRAM="$program" --target ${targets}
