#!/bin/sh
# Makes the README's picture of the browser build, docs/orvalen-web.png: the
# page with the README's corners in headless Chromium.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build-web.sh" >/dev/null
"$root/scripts/fetch-web-drivers.sh"
cd "$root/tests/web"
node screenshot.mjs "$root/build-web" "$root/docs/orvalen-web.png"
echo "wrote docs/orvalen-web.png"
