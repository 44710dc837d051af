#!/bin/sh
# Builds Orvalen for the browser with Debian's Emscripten: scripts/build-web.sh.
# Installs what is missing, then builds the web preset into build-web/ and
# prints its page's path. build-web/ then holds index.html, orvalen.js and
# orvalen.wasm: a folder that any static web server can serve.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Build output goes to standard error; standard output is the page's path alone.
"$root/scripts/install-deps.sh" build web >&2
# Debian's Emscripten runs JavaScript tools of Debian's (acorn, for one) that
# live under /usr/share/nodejs, where this Node.js may not look by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Debian 12's and 13's Emscripten come with their libraries built (a frozen
# cache); later ones build them on first use, by default into the user's home.
# Unless the user names a cache of their own, that one is kept in build-web/,
# where the build's other downloads are, and rm -rf build-web removes it.
if [ -z "${EM_CACHE:-}" ] && [ "$(em-config FROZEN_CACHE)" != True ]; then
    export EM_CACHE="$root/build-web/emscripten-cache"
fi
cd "$root"
"$root/scripts/renew-build-dir.sh" "$root/build-web"
emcmake cmake --preset web -DORVALEN_WERROR="${ORVALEN_WERROR:-ON}" >&2
cmake --build --preset web --parallel 2 >&2
echo "$root/build-web/index.html"
