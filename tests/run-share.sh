#!/bin/sh
# Runs every N-th test function of a Qt Test program, from the K-th on, so
# that one long program can be several CTest tests that run side by side.
# Every function falls in exactly one share.
set -eu
program="$1"
k="$2"
n="$3"
functions=$("$program" -functions | sed 's/()$//' | awk -v k="$k" -v n="$n" 'NR % n == k % n')
[ -n "$functions" ] || exit 0
# shellcheck disable=SC2086
exec "$program" $functions
