#!/bin/sh
# Installs what the tests compare the program with, from the npm registry,
# once, beside the build: warcio, a second reader of the archives the
# program writes. It runs before the tests, which reach nothing but this
# machine. Without Node.js, npm or the registry the comparison is skipped
# and said so.
set -eu
cd "$(dirname "$0")/.."
peers="${GLINTPAGE_BUILD_DIR:-build}/test-peers"
[ -f "$peers/node_modules/warcio/dist/cli.js" ] && exit 0
if ! command -v npm >/dev/null; then
    echo "install-test-peers: npm is missing: the archive is not read by a second reader" >&2
    exit 0
fi
mkdir -p "$peers"
if ! (cd "$peers" && { [ -f package.json ] || npm init -y >/dev/null; } &&
    npm install --silent --no-audit --no-fund warcio@2 >/dev/null); then
    echo "install-test-peers: warcio could not be installed from npm: the archive is not read by a second reader" >&2
fi
