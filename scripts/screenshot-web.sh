#!/bin/sh
# Makes the README's picture of the browser build, docs/orvalen-web.png: the
# page with the README's corners in headless Chromium.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build-web.sh" >/dev/null
cd "$root/tests/web"
npm_config_cache="$root/build-web/npm-cache" npm ci --no-audit --no-fund --loglevel=error >&2
node screenshot.mjs "$root/build-web" "$root/docs/orvalen-web.png"
echo "wrote docs/orvalen-web.png"
