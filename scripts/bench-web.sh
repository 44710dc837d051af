#!/bin/sh
# Sets the browser build against a bare WebGL 1 page drawing the same frame, in
# Chromium, Firefox ESR and WebKitGTK: scripts/bench-web.sh [RUNS [ENGINE...]]
# (42 runs each by default, the fewest that the goals are judged on; ENGINE
# chromium, firefox or webkit, all three by default). Builds build-web/
# first, installs the pinned driver as the tests do, and prints the table of
# medians beside their goals, with the sizes of what the page loads. It is no
# test: nothing fails on a figure.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-42}
[ $# -eq 0 ] || shift
case $runs in
'' | *[!0-9]*) echo "usage: scripts/bench-web.sh [RUNS [chromium|firefox|webkit...]]" >&2; exit 2 ;;
esac

"$root/scripts/build-web.sh" >/dev/null
"$root/scripts/install-deps.sh" webtest
"$root/scripts/fetch-web-drivers.sh"
chromium_version=$(chromium --version 2>/dev/null || echo "Chromium, version unknown")
firefox_version=$(firefox-esr --version 2>/dev/null || echo "Firefox ESR, version unknown")
webkit_version=$(dpkg-query -W -f='WebKitGTK ${Version}' libwebkit2gtk-4.1-0 2>/dev/null || echo "WebKitGTK, version unknown")
emscripten_version=$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || echo unknown)
echo "Machine: $(nproc) cores; $chromium_version; $firefox_version; $webkit_version; Emscripten $emscripten_version"
exec node "$root/bench/web/bench.mjs" "$root/build-web" "$runs" "$@"
