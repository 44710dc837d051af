#!/bin/sh
# Builds Orvalen for the browser with Debian's Emscripten: scripts/build-web.sh.
# Installs what is missing, then builds the web preset into build-web/ and
# prints its page's path. build-web/ then holds index.html, orvalen.js and
# orvalen.wasm: a folder that any static web server can serve.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Build output goes to standard error; standard output is the page's path alone.
"$root/scripts/install-deps.sh" build web >&2
# shellcheck source=scripts/emscripten-env.sh
. "$root/scripts/emscripten-env.sh"
cd "$root"
"$root/scripts/renew-build-dir.sh" "$root/build-web"
emcmake cmake --preset web -DORVALEN_WERROR="${ORVALEN_WERROR:-ON}" >&2
cmake --build --preset web --parallel 2 >&2
echo "$root/build-web/index.html"
