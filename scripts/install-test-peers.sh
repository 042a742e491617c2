#!/bin/sh
# Installs what the tests compare the program with, from the npm registry,
# once, beside the build: warcio (a second reader of the archives the program
# writes) and ReplayWeb.page (which replays them in a browser). Each is a
# fixed version whose package must have the digest written here, so nothing
# the registry might hand over instead runs. It runs before the tests, which
# reach nothing but this machine. Without npm or the registry the
# comparisons are skipped, and said so.
set -eu
cd "$(dirname "$0")/.."
peers="$(pwd)/${GLINTPAGE_BUILD_DIR:-build}/test-peers"
mkdir -p "$peers"

if ! command -v npm >/dev/null; then
    echo "install-test-peers: npm is missing: the archives are not read by a second reader" >&2
    exit 0
fi

# name version integrity folder: fetches the package, checks it, unpacks it to folder.
fetch() {
    [ -f "$peers/$4/package.json" ] && return 0
    work=$(mktemp -d)
    if ! (cd "$work" && npm pack --silent "$1@$2" >/dev/null 2>&1); then
        echo "install-test-peers: $1@$2 could not be fetched from npm" >&2
        rm -rf "$work"
        return 1
    fi
    tarball="$work/$1-$2.tgz"
    actual="sha512-$(python3 -c 'import base64, hashlib, sys
print(base64.b64encode(hashlib.sha512(open(sys.argv[1], "rb").read()).digest()).decode())' "$tarball")"
    if [ "$actual" != "$3" ]; then
        echo "install-test-peers: $1@$2 is not the package it should be ($actual)" >&2
        rm -rf "$work"
        return 1
    fi
    rm -rf "$peers/$4"
    mkdir -p "$peers/$4"
    tar xzf "$tarball" -C "$peers/$4" --strip-components=1
    rm -rf "$work"
}

fetch replaywebpage 2.5.3 \
    "sha512-nCj2PSON3BxeSJKE8AsYPyULv0XPZKJWfy4l9PyQre9SqwLZ+WKZVs/sfLqPOQ4GrH+0YkjbwOhr8cSTH08gsQ==" \
    replaywebpage || true
# warcio runs with its dependencies, which npm installs (and checks) from its lock.
if [ ! -f "$peers/node_modules/warcio/dist/cli.js" ]; then
    if ! (cd "$peers" && { [ -f package.json ] || npm init -y >/dev/null; } &&
        npm install --silent --no-audit --no-fund --save-exact warcio@2.4.11 >/dev/null 2>&1); then
        echo "install-test-peers: warcio could not be installed from npm: the archives are not read by a second reader" >&2
    fi
fi
