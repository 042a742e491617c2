#!/bin/sh
# Fails when the code above the engine factory (engines/) knows an engine:
# an include of the embedded engine's room (engine/), of the system
# Chromium's (chromium/) or of Qt WebEngine, or a cast to an engine's own
# class. Those know TBrowserEngine only; engines/ chooses and builds them.
# The two engine rooms do not know each other either. The tests and the
# benchmarks drive the engines themselves and are not looked at.
set -eu
cd "$(dirname "$0")/.."

status=0
check() {
    rule=$1
    shift
    found=$(grep -rnE "$rule" "$@" --include='*.h' --include='*.cpp' 2>/dev/null || true)
    if [ -n "$found" ]; then
        echo "check-layers: an engine is known where only TBrowserEngine may be:" >&2
        echo "$found" >&2
        status=1
    fi
}

above="app urllist encoders raster capture batch dialogs ui main.cpp"
check '#include [<"](engine/|chromium/|QtWebEngine|QWebEngine)' $above
check '(qobject_cast|dynamic_cast|static_cast|reinterpret_cast)<(const )?(TWebEngine|TChromium|TDevTools)' $above
check '#include "chromium/' engine
check '#include "engine/' chromium
[ "$status" -eq 0 ] && echo "check-layers: no engine is known above engines/"
exit "$status"
