#!/bin/sh
# Installs the browser tests' pinned drivers from tests/web/package-lock.json
# into tests/web/node_modules (npm ci): scripts/fetch-web-drivers.sh. npm's
# download cache, and the compile cache that newer npm turns on (by default in
# /tmp), are kept in build-web/, so that rm -rf build-web removes them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

cd "$root/tests/web"
NODE_COMPILE_CACHE="$root/build-web/node-compile-cache" npm_config_cache="$root/build-web/npm-cache" \
    npm ci --no-audit --no-fund --loglevel=error >&2
