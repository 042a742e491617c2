#!/bin/sh
# Captures 200 small pages served by a loopback HTTP server, to PDF with
# --delay 0 and to PNG screenshots (FORMATS picks others: png for page
# images), with the batch command line at --jobs 1, 2, 4 and 8, and with a
# loop of `chromium --headless` over the same pages (--print-to-pdf,
# --screenshot), all in one run; prints pages per second, the ratio to the
# Chromium loop and how busy both cores were. Then the peak memory of the whole process
# tree for a 100- and a 10,000-entry list (the same pages over and over), and
# whether two shards under GNU parallel give what one run gives.
# PAGES (200) sets the number of pages.
set -eu
cd "$(dirname "$0")/.."
PAGES="${PAGES:-200}"
scripts/install-deps.sh chromium python3 time parallel
scripts/build.sh >/dev/null
# Everything, the server included, in a loopback-only namespace when root.
if [ "$(id -u)" -eq 0 ] && [ -z "${GLINTPAGE_BENCH_INSIDE:-}" ]; then
    exec unshare --net env GLINTPAGE_BENCH_INSIDE=1 sh -c 'ip link set lo up && exec "$0"' "$0"
fi
build="${GLINTPAGE_BUILD_DIR:-build}"
program="$(pwd)/$build/glintpage"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 HOME="$work/home"


mkdir -p "$work/site"
i=1
while [ "$i" -le "$PAGES" ]; do
    printf '<html><head><title>Page %d</title></head><body><h1>Page %d</h1><p>%s</p></body></html>\n' \
        "$i" "$i" "Some text for the page, long enough to wrap once or twice on a printed line." \
        > "$work/site/p$i.html"
    i=$((i + 1))
done
python3 -m http.server 8731 --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
seq 1 "$PAGES" | sed 's|^|http://127.0.0.1:8731/p|; s|$|.html|' > "$work/list.txt"

seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
rate() { echo "scale=2; $PAGES / $1" | bc; }
# Busy and total CPU time of the whole machine so far, in ticks.
ticks() { awk '/^cpu /{print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8}' /proc/stat; }

chromium_loop() {
    mode="$1"
    rm -rf "$work/chromium" && mkdir -p "$work/chromium"
    n=1
    while [ "$n" -le "$PAGES" ]; do
        if [ "$mode" = pdf ]; then
            chromium --headless --no-sandbox --disable-gpu --print-to-pdf="$work/chromium/$n.pdf" \
                "http://127.0.0.1:8731/p$n.html" >/dev/null 2>&1
        else
            chromium --headless --no-sandbox --disable-gpu --window-size=1280,800 \
                --screenshot="$work/chromium/$n.png" "http://127.0.0.1:8731/p$n.html" >/dev/null 2>&1
        fi
        n=$((n + 1))
    done
}

for format in ${FORMATS:-pdf screenshot}; do
    mode=$format
    [ "$format" = screenshot ] && mode=png
    t=$(seconds chromium_loop "$mode")
    peer=$(rate "$t")
    printf '%-10s %-22s %7.2f s %7s pages/s\n' "$format" "chromium loop" "$t" "$peer"
    for jobs in 1 2 4 8; do
        rm -rf "$work/out"
        before=$(ticks)
        t=$(seconds "$program" --batch "$work/list.txt" --output-dir "$work/out" --format "$format" \
            --delay 0 --jobs "$jobs")
        after=$(ticks)
        # Both cores at work show as 200 %.
        busy=$(echo "$before $after" | awk '{printf "%.0f", 200 * ($3 - $1) / ($4 - $2)}')
        ours=$(rate "$t")
        written=$(ls "$work/out" | wc -l)
        printf '%-10s %-22s %7.2f s %7s pages/s  x%s of chromium  (%s files, CPU %s %% of 200 %%)\n' "$format" \
            "glintpage --jobs $jobs" "$t" "$ours" "$(echo "scale=2; $ours / $peer" | bc)" "$written" "$busy"
    done
done

# Peak memory of the process tree: GNU time's maximum resident size covers
# the program only, so the engine's processes are sampled alongside.
peak_tree() {
    "$@" >/dev/null 2>&1 &
    top=$!
    peak=0
    while kill -0 "$top" 2>/dev/null; do
        pids="$top $(ps -o pid= --ppid "$top" 2>/dev/null || true)"
        all="$pids"
        for p in $pids; do all="$all $(ps -o pid= --ppid "$p" 2>/dev/null || true)"; done
        kb=$( (ps -o rss= -p "$(echo $all | tr ' ' ',')" 2>/dev/null || true) | awk '{s += $1} END {print s + 0}')
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
        sleep 0.2
    done
    echo $((peak / 1024))
}
for entries in 100 ${LONG:-10000}; do
    : > "$work/long.txt"
    while [ "$(wc -l < "$work/long.txt")" -lt "$entries" ]; do cat "$work/list.txt" >> "$work/long.txt"; done
    head -n "$entries" "$work/long.txt" > "$work/entries.txt"
    rm -rf "$work/out"
    mib=$(peak_tree "$program" --batch "$work/entries.txt" --output-dir "$work/out" --format html --delay 0 --jobs 4)
    printf 'peak memory, %6d entries, html, --jobs 4: %s MiB\n' "$entries" "$mib"
done

# Two shards under GNU parallel against one run over the same list: the same
# files, and the same report rows once sorted (times aside).
rm -rf "$work/one" "$work/two"
"$program" --batch "$work/list.txt" --output-dir "$work/one" --format html --delay 0 --fresh-profile \
    --report "$work/one.csv" >/dev/null 2>&1 || true
parallel "$program" --batch "$work/list.txt" --output-dir "$work/two" --format html --delay 0 \
    --fresh-profile --report "$work/two-{}.csv" --shard {}/2 ::: 1 2 >/dev/null 2>&1 || true
rows() { grep -hv '^index,' "$@" | sed "s|$work/one/||g; s|$work/two/||g" | cut -d, -f1-8 | sort -n; }
if [ "$(ls "$work/one")" = "$(ls "$work/two")" ] && [ "$(rows "$work/one.csv")" = "$(rows "$work/two-1.csv" "$work/two-2.csv")" ]; then
    printf 'shards: 2 under GNU parallel give the same %s files and report rows as one run\n' "$(ls "$work/one" | wc -l)"
else
    printf 'shards: 2 under GNU parallel DIFFER from one run\n'
    exit 1
fi
