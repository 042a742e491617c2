#!/bin/sh
# Installs the Debian 12 packages Glintpage needs to build, run and test,
# and any further packages named as arguments (the benchmarks' peers).
# Safe to run again: it only calls apt when a package is missing.
set -eu

PACKAGES="
cmake
g++
make
ninja-build
qt6-base-dev
qt6-webengine-dev
qt6-pdf-dev
qt6-image-formats-plugins
libqt6opengl6-dev
libgif-dev
libcups2-dev
cups
printer-driver-cups-pdf
libpng-dev
libdeflate-dev
zlib1g-dev
python3
nodejs
libqpdf-dev
libsqlite3-dev
libtiff-dev
libjpeg62-turbo-dev
libxcb1-dev
pkg-config
fonts-dejavu-core
fonts-liberation
iproute2
util-linux
imagemagick
bc
desktop-file-utils
libnss3-tools
xvfb
chromium
chromium-headless-shell
"

# Run as root, the program starts Chromium as an account of its own, which
# no daemon shares; without it, Chromium runs as "nobody".
if ! getent passwd glintpage >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        useradd --system --user-group --no-create-home --home-dir /nonexistent \
            --shell /usr/sbin/nologin glintpage
    elif command -v sudo >/dev/null 2>&1; then
        sudo useradd --system --user-group --no-create-home --home-dir /nonexistent \
            --shell /usr/sbin/nologin glintpage
    fi
fi

# npm installs the peers the tests and benchmarks compare with; a Node.js
# that brings its own npm (as some repositories' packages do) conflicts with
# Debian's, which is then not asked for.
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"

missing=""
for p in $PACKAGES "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "install-deps: these packages are missing and neither root nor sudo is available:$missing" >&2
    exit 1
fi
echo "install-deps: installing$missing"
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
