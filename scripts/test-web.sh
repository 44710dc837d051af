#!/bin/sh
# Builds the browser build (scripts/build-web.sh) and runs its tests in Debian's
# Chromium, Firefox ESR and WebKitGTK: scripts/test-web.sh. It installs what
# testing adds to building (npm, the three browsers, Xvfb) where those commands
# are missing. The tests' drivers, a pinned playwright-core, puppeteer-core and
# selenium-webdriver, come from the npm registry through the lock file (npm
# ci); no browser is downloaded. npm keeps its cache in the build folder, not
# in $HOME.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build-web.sh" >/dev/null
"$root/scripts/install-deps.sh" webtest
cd "$root/tests/web"
npm_config_cache="$root/build-web/npm-cache" npm ci --no-audit --no-fund --loglevel=error
exec node --test
