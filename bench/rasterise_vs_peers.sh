#!/bin/sh
# Rasterises two PDFs at 72 dpi with Glintpage and with the fastest peer for
# each format, and prints every row side by side: a synthetic 200-page text
# PDF, and a realistic one (text, tables, photos) printed by the program from
# a generated page. Each pair runs alternately RUNS times (7 by default);
# medians and the ratio ours / peer are printed (below 1: we are faster).
# Then the peak memory at 20 and at 200 pages. PDFs named as arguments are
# measured too, after those two:  bench/rasterise_vs_peers.sh [PDF...]
#   PNG  against mutool draw -r 72
#   JPEG against pdftoppm -r 72 -jpeg -jpegopt quality=90
#   TIFF against pdftoppm -r 72 -tiff
#   BMP  against pdftoppm -r 72 (PPM, its plainest output)
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names="synthetic realistic"
n=0
for pdf in "$@"; do
    n=$((n + 1))
    cp "$pdf" "$work/extra$n.pdf" || exit 2
    names="$names extra$n"
    echo "extra$n: $pdf"
done
cd "$(dirname "$0")/.."
RUNS="${RUNS:-7}"
scripts/install-deps.sh mupdf-tools poppler-utils python3
scripts/build.sh >/dev/null
build="${GLINTPAGE_BUILD_DIR:-build}"
bench="$build/bench/bench_rasterise"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1

"$bench" make 200 "$work/synthetic.pdf"
"$bench" make 20 "$work/20.pdf"
python3 bench/make_realistic_page.py "$work/realistic.html"
# Printed by the program itself, in a loopback-only namespace when root.
run() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare --net sh -c 'ip link set lo up && "$@"' sh "$@"
    else
        "$@"
    fi
}
# The program's own reason is shown when the print fails.
if ! HOME="$work/home" run "$build/glintpage" -input "$work/realistic.html" -output "$work/realistic.pdf" \
    >/dev/null 2>"$work/print.err" || [ ! -s "$work/realistic.pdf" ]; then
    echo "the realistic PDF could not be printed:" >&2
    cat "$work/print.err" >&2
    exit 1
fi

# Each run starts with the previous run's files deleted and on the disk, so
# that no run pays for writing back what the one before it wrote (the peers
# write uncompressed TIFF and PPM, several times our bytes). The size of
# what the run wrote is left in $work/bytes.
seconds() {
    rm -rf "$work/out" && mkdir -p "$work/out" && sync
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
    du -sb "$work/out" | cut -f1 >"$work/bytes"
}
megabytes() { echo "scale=2; $(cat "$work/bytes") / 1000000" | bc; }
median() { sort -n | sed -n "$(((RUNS + 1) / 2))p"; }

peer() { # FORMAT PDF
    case "$1" in
    PNG) echo "mutool draw -q -r 72 -o $work/out/p%d.png $2" ;;
    JPEG) echo "pdftoppm -r 72 -jpeg -jpegopt quality=90 $2 $work/out/p" ;;
    TIFF) echo "pdftoppm -r 72 -tiff $2 $work/out/p" ;;
    BMP) echo "pdftoppm -r 72 $2 $work/out/p" ;;
    esac
}

printf '%-10s %-5s %6s %9s %9s %7s %8s %8s  %s\n' pdf format pages ours_s peer_s ratio ours_MB peer_MB peer
for pdf in $names; do
    pages=$(pdfinfo "$work/$pdf.pdf" | sed -n 's/^Pages: *//p')
    for format in PNG JPEG TIFF BMP; do
        : >"$work/ours" && : >"$work/theirs"
        i=0
        while [ "$i" -lt "$RUNS" ]; do
            # shellcheck disable=SC2046
            seconds "$bench" "$work/$pdf.pdf" "$format" "$work/out" >>"$work/ours"
            oursMB=$(megabytes)
            # shellcheck disable=SC2046
            seconds $(peer "$format" "$work/$pdf.pdf") >>"$work/theirs"
            theirsMB=$(megabytes)
            i=$((i + 1))
        done
        ours=$(median <"$work/ours")
        theirs=$(median <"$work/theirs")
        printf '%-10s %-5s %6s %9.3f %9.3f %7.2f %8.2f %8.2f  %s\n' "$pdf" "$format" "$pages" "$ours" "$theirs" \
            "$(echo "scale=4; $ours / $theirs" | bc)" "$oursMB" "$theirsMB" \
            "$(peer "$format" "$pdf.pdf" | cut -d' ' -f1-4)"
    done
done
for n in 20 200; do
    pdf="$work/20.pdf"
    [ "$n" = 200 ] && pdf="$work/synthetic.pdf"
    rm -rf "$work/out" && mkdir -p "$work/out"
    printf 'memory at %3s pages: ' "$n"
    "$bench" "$pdf" PNG "$work/out" | sed 's/.*peak memory/peak memory/'
done
