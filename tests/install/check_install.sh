#!/bin/sh
# Installs the build into a staging folder and checks that a Linux desktop
# finds everything there: the program with its second rendering process and
# its licence beside it, a link on the PATH, a valid desktop entry and the
# icon in the hicolor theme.
#   check_install.sh BUILD_DIR STAGING_DIR
set -eu
build="$1"
stage="$2"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/usr" >/dev/null
fail() { echo "check_install: $*" >&2; exit 1; }
program="$stage/usr/lib/glintpage/glintpage"
[ -x "$program" ] || fail "no program at $program"
[ -x "$stage/usr/lib/glintpage/glintpage-raster" ] || fail "no second rendering process beside the program"
[ -s "$stage/usr/lib/glintpage/license.txt" ] || fail "no licence beside the program"
[ -s "$stage/usr/share/doc/glintpage/license.txt" ] || fail "no licence in the documentation folder"
[ "$(readlink -f "$stage/usr/bin/glintpage")" = "$(readlink -f "$program")" ] || fail "bin/glintpage does not lead to the program"
desktop="$stage/usr/share/applications/glintpage.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
grep -qx 'Icon=glintpage' "$desktop" || fail "the desktop entry names another icon"
for size in 16 32 48 256; do
    icon="$stage/usr/share/icons/hicolor/${size}x${size}/apps/glintpage.png"
    [ "$(identify -format '%m %w %h' "$icon")" = "PNG $size $size" ] || fail "icon $icon is not a ${size}x${size} PNG"
done
echo "check_install: all in place"
