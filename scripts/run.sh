#!/bin/sh
# Installs what Glintpage needs, builds it and starts it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build="${GLINTPAGE_BUILD_DIR:-build}"
exec "$build/glintpage" "$@"
