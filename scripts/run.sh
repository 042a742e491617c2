#!/bin/sh
# Installs what Glintpage needs, builds it and starts it. On a machine without
# a display it captures the page shipped with the program instead, unattended,
# and says where the file went.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The program and its second rendering process only: the tests are the test command's.
scripts/build.sh --target glintpage glintpage-raster
build="${GLINTPAGE_BUILD_DIR:-build}"
if [ $# -gt 0 ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    exec "$build/glintpage" "$@"
fi
out="${GLINTPAGE_OUTPUT_DIR:-$HOME/Glintpage}"
echo "run: no display here, so Glintpage captures its sample page without a window."
QT_QPA_PLATFORM=offscreen "$build/glintpage" -input "$PWD/ui/sample/welcome.html" -output "$out/welcome.pdf" \
    2>/dev/null
written=$(ls -t "$out"/welcome*.pdf | head -n 1)
echo "run: the page was saved as $written"
