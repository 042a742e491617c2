#!/bin/sh
# Captures PAGES (200) small pages (HEAVY=1: long ones) served by a loopback HTTP server, to PDF
# with --delay 0 and to PNG screenshots (FORMATS picks others: png for page
# images), with the batch command line on both engines (ENGINES: embedded
# chromium) at --jobs 1, 2 and 4, beside two peers on the same pages: a
# puppeteer-core script driving one kept-running Chromium (bench/
# puppeteer_batch.mjs, the driver a user would write) at the same jobs, and
# a loop that starts `chromium --headless` for each page (--print-to-pdf,
# --screenshot; timed over its first 20 pages). Prints pages per second, the
# ratio to puppeteer-core at the same jobs and how busy both cores were;
# for PDFs also what Chromium's loads alone and its prints alone allow,
# driven by the same script (a ceiling for any client).
# Then a one-shot capture against `chromium --headless --print-to-pdf` of
# the same page, the peak memory of the whole process tree for a 100- and a
# 10,000-entry list (the same pages over and over) per engine and for the
# puppeteer-core peer, and whether
# two shards under GNU parallel give what one run gives. BINARIES (shell
# chromium) runs the program's system engine, and the puppeteer-core peer,
# on Chromium's headless shell (what unattended runs start where it is
# installed) and on chromium itself, each in turn.
set -eu
cd "$(dirname "$0")/.."
PAGES="${PAGES:-200}"
ENGINES="${ENGINES:-embedded chromium}"
scripts/install-deps.sh chromium python3 time parallel
scripts/build.sh --target glintpage glintpage-raster >/dev/null
# puppeteer-core from the npm registry, once, beside the build (it downloads
# no browser: it drives the system's Chromium). Node.js and npm are the
# machine's own, of whatever source.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "batch_vs_chromium: Node.js and npm are needed for the puppeteer-core peer" >&2
    exit 1
fi
peer="$(pwd)/${GLINTPAGE_BUILD_DIR:-build}/bench-peer"
if [ ! -d "$peer/node_modules/puppeteer-core" ]; then
    mkdir -p "$peer"
    (cd "$peer" && npm init -y >/dev/null && npm install --silent puppeteer-core@24 >/dev/null)
fi
cp bench/puppeteer_batch.mjs "$peer/"
# Everything, the server included, in a loopback-only namespace when root.
if [ "$(id -u)" -eq 0 ] && [ -z "${GLINTPAGE_BENCH_INSIDE:-}" ]; then
    exec unshare --net env GLINTPAGE_BENCH_INSIDE=1 sh -c 'ip link set lo up && exec "$0"' "$0"
fi
build="${GLINTPAGE_BUILD_DIR:-build}"
program="$(pwd)/$build/glintpage"
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 HOME="$work/home"


mkdir -p "$work/site"
# HEAVY=1: every page is the raster benchmark's realistic document (tables,
# canvases, about 30 printed pages) instead of a small one.
[ "${HEAVY:-0}" = 1 ] && python3 bench/make_realistic_page.py "$work/heavy.html"
i=1
while [ "$i" -le "$PAGES" ]; do
    if [ "${HEAVY:-0}" = 1 ]; then
        cp "$work/heavy.html" "$work/site/p$i.html"
    else
        printf '<html><head><title>Page %d</title></head><body><h1>Page %d</h1><p>%s</p></body></html>\n' \
            "$i" "$i" "Some text for the page, long enough to wrap once or twice on a printed line." \
            > "$work/site/p$i.html"
    fi
    i=$((i + 1))
done
python3 -m http.server 8731 --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
# The peer does not scroll to the end for lazy content, so neither does the program here.
seq 1 "$PAGES" | sed 's|^|http://127.0.0.1:8731/p|; s|$|.html|' > "$work/list.txt"

seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
rate() { echo "scale=2; $1 / $2" | bc; }
# Busy and total CPU time of the whole machine so far, in ticks.
ticks() { awk '/^cpu /{print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8}' /proc/stat; }
# Runs a command; prints its time, its pages per second and how busy both cores were (200 % for both).
measure() {
    count="$1"
    shift
    before=$(ticks)
    t=$(seconds "$@")
    after=$(ticks)
    echo "$t $(rate "$count" "$t") $(echo "$before $after" | awk '{printf "%.0f", 200 * ($3 - $1) / ($4 - $2)}')"
}

LOOP_PAGES=$((PAGES < 20 ? PAGES : 20))
chromium_loop() {
    mode="$1"
    rm -rf "$work/chromium" && mkdir -p "$work/chromium"
    n=1
    while [ "$n" -le "$LOOP_PAGES" ]; do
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
    set -- $(measure "$LOOP_PAGES" chromium_loop "$mode")
    printf '%-10s %-32s %7.2f s %7s pages/s  (%s of its first pages)\n' "$format" "chromium loop" "$1" "$2" \
        "$LOOP_PAGES"
    for jobs in 1 2 4; do
        for binary in ${BINARIES:-shell chromium}; do
            executable=/usr/bin/chromium
            headless=new
            if [ "$binary" = shell ]; then
                executable=/usr/lib/chromium/chromium-headless-shell
                headless=shell
            fi
            [ -x "$executable" ] || continue
            rm -rf "$work/peer"
            set -- $(CHROMIUM=$executable HEADLESS=$headless measure "$PAGES" node "$peer/puppeteer_batch.mjs" \
                "$work/list.txt" "$work/peer" "$mode" "$jobs")
            puppeteer=$2
            printf '%-10s %-32s %7.2f s %7s pages/s  (%s files, CPU %s %% of 200 %%)\n' "$format" \
                "puppeteer-core $binary --jobs $jobs" "$1" "$2" "$(ls "$work/peer" | wc -l)" "$3"
            # Chromium's own share of a PDF, whoever drives it: no client can
            # make more PDFs than these two halves allow together.
            if [ "$format" = pdf ]; then
                for half in loads prints; do
                    set -- $(CHROMIUM=$executable HEADLESS=$headless measure "$PAGES" node \
                        "$peer/puppeteer_batch.mjs" "$work/list.txt" "$work/peer" "$half" "$jobs")
                    printf '%-10s %-32s %7.2f s %7s pages/s  (CPU %s %% of 200 %%)\n' "$format" \
                        "  Chromium's $half alone --jobs $jobs" "$1" "$2" "$3"
                done
            fi
            for engine in $ENGINES; do
                # The embedded engine has no binary to choose: run once.
                [ "$engine" = embedded ] && [ "$binary" != shell ] && continue
                rm -rf "$work/out"
                set -- $(GLINTPAGE_CHROMIUM=$executable measure "$PAGES" "$program" --batch "$work/list.txt" \
                    --output-dir "$work/out" --format "$format" --delay 0 --jobs "$jobs" --engine "$engine" \
                    --fresh-profile --scroll-to-end off)
                printf '%-10s %-32s %7.2f s %7s pages/s  x%s of puppeteer-core %s  (%s files, CPU %s %% of 200 %%)\n' \
                    "$format" "glintpage $engine ${binary} --jobs $jobs" "$1" "$2" \
                    "$(echo "scale=2; $2 / $puppeteer" | bc)" "$binary" "$(ls "$work/out" | wc -l)" "$3"
            done
        done
    done
done

# One address, one PDF: the one-shot command line against Chromium's own.
# The one-shot takes the window's stored delay: a copy of the program beside
# settings that ask for none. As root Chromium's own print runs without its
# sandbox while the program's Chromium keeps one, so both are also timed as
# the unprivileged account "nobody", where both have it.
mkdir -p "$work/app" "$work/nobody"
cp "$program" "$(dirname "$program")/glintpage-raster" "$work/app/"
printf '[Settings]\nDelay=0\n' > "$work/app/settings.ini"
chmod 777 "$work/nobody"
as_nobody=""
if [ "$(id -u)" -eq 0 ]; then
    cp -r "$work/app" "$work/nobody/app"
    chown -R nobody "$work/nobody"
    as_nobody="runuser -u nobody -- env HOME=$work/nobody"
fi
for run in 1 2 3; do
    for who in root nobody; do
        if [ "$who" = root ]; then as=""; dir="$work"; sandbox="--no-sandbox"; else
            [ -n "$as_nobody" ] || continue
            as="$as_nobody"; dir="$work/nobody"; sandbox=""
        fi
        t=$(seconds $as chromium --headless $sandbox --disable-gpu --print-to-pdf="$dir/one.pdf" \
            http://127.0.0.1:8731/p1.html)
        printf 'one-shot as %-6s %-32s %7.2f s\n' "$who" "chromium --print-to-pdf $sandbox" "$t"
        for engine in $ENGINES; do
            t=$(seconds $as "$dir/app/glintpage" --engine "$engine" -input http://127.0.0.1:8731/p1.html \
                -output "$dir/one.pdf")
            printf 'one-shot as %-6s %-32s %7.2f s\n' "$who" "glintpage --engine $engine" "$t"
        done
    done
done

# Peak memory of the process tree: GNU time's maximum resident size covers
# the program only, so the engine's processes are sampled alongside.
peak_tree() {
    "$@" >/dev/null 2>&1 &
    top=$!
    peak=0
    while kill -0 "$top" 2>/dev/null; do
        # Every process below the program, however deep (Chromium's renderers are its zygote's children).
        all=$(ps -e -o pid=,ppid= | awk -v top="$top" '{up[$1] = $2} END {
            for (p in up) { x = p; while (x in up && x != top && x > 1) x = up[x]; if (x == top) printf "%s,", p }
            print top }')
        kb=$( (ps -o rss= -p "$all" 2>/dev/null || true) | awk '{s += $1} END {print s + 0}')
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
        sleep 0.2
    done
    echo $((peak / 1024))
}
for entries in 100 ${LONG:-10000}; do
    : > "$work/long.txt"
    while [ "$(wc -l < "$work/long.txt")" -lt "$entries" ]; do cat "$work/list.txt" >> "$work/long.txt"; done
    head -n "$entries" "$work/long.txt" > "$work/entries.txt"
    rm -rf "$work/peer"
    mib=$(peak_tree node "$peer/puppeteer_batch.mjs" "$work/entries.txt" "$work/peer" html 4)
    printf 'peak memory, %-15s %6d entries, html, --jobs 4: %s MiB\n' "puppeteer-core" "$entries" "$mib"
    for engine in $ENGINES; do
        rm -rf "$work/out"
        mib=$(peak_tree "$program" --batch "$work/entries.txt" --output-dir "$work/out" --format html --delay 0 \
            --jobs 4 --engine "$engine" --fresh-profile)
        printf 'peak memory, %-15s %6d entries, html, --jobs 4: %s MiB\n' "$engine" "$entries" "$mib"
    done
done

# Two shards under GNU parallel against one run over the same list: the same
# files, and the same report rows once sorted (times aside). Every option the
# window's settings would give is given: two copies that start at the same
# instant may read their settings from different folders (the second one's
# probe of the executable's folder meets the first one's "chk.tmp").
rm -rf "$work/one" "$work/two"
same="--format html --delay 0 --naming title --orientation portrait --background on --scroll-to-end on --click-link="
# shellcheck disable=SC2086
"$program" --batch "$work/list.txt" --output-dir "$work/one" $same --fresh-profile \
    --report "$work/one.csv" >/dev/null 2>&1 || true
# shellcheck disable=SC2086
parallel "$program" --batch "$work/list.txt" --output-dir "$work/two" $same \
    --fresh-profile --report "$work/two-{}.csv" --shard {}/2 ::: 1 2 >/dev/null 2>&1 || true
rows() { grep -hv '^index,' "$@" | sed "s|$work/one/||g; s|$work/two/||g" | cut -d, -f1-8 | sort -n; }
if [ "$(ls "$work/one")" = "$(ls "$work/two")" ] && [ "$(rows "$work/one.csv")" = "$(rows "$work/two-1.csv" "$work/two-2.csv")" ]; then
    printf 'shards: 2 under GNU parallel give the same %s files and report rows as one run\n' "$(ls "$work/one" | wc -l)"
else
    printf 'shards: 2 under GNU parallel DIFFER from one run\n'
    exit 1
fi
