#!/bin/sh
# Rasterises one 200-page PDF at 72 dpi with Glintpage and with the fastest
# peers on the same machine, PNG against mutool and JPEG (quality 90) against
# pdftoppm, and prints the figures side by side; then the memory at 20 pages.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh mupdf-tools poppler-utils
scripts/build.sh >/dev/null
bench="${GLINTPAGE_BUILD_DIR:-build}/bench/bench_rasterise"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$bench" make 200 "$work/200.pdf"
"$bench" make 20 "$work/20.pdf"
seconds() { start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }
for format in PNG JPEG; do
    mkdir -p "$work/g$format"
    "$bench" "$work/200.pdf" "$format" "$work/g$format"
done
mkdir -p "$work/mutool" "$work/pdftoppm"
m=$(seconds mutool draw -r 72 -o "$work/mutool/page%d.png" "$work/200.pdf")
p=$(seconds pdftoppm -r 72 -jpeg -jpegopt quality=90 "$work/200.pdf" "$work/pdftoppm/page")
echo "mutool draw -r 72 PNG: 200 pages in $m s, $(echo "scale=1; 200 / $m" | bc) pages/s"
echo "pdftoppm -r 72 -jpeg quality 90: 200 pages in $p s, $(echo "scale=1; 200 / $p" | bc) pages/s"
mkdir -p "$work/g20"
"$bench" "$work/20.pdf" PNG "$work/g20"
