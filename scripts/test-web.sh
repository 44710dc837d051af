#!/bin/sh
# Builds the browser build (scripts/build-web.sh) and runs its tests in Debian's
# Chromium, Firefox ESR and WebKitGTK: scripts/test-web.sh. It installs what
# testing adds to building (npm, the three browsers, Xvfb) where those commands
# are missing. The tests' drivers, a pinned playwright-core, puppeteer-core and
# selenium-webdriver, come from the npm registry through the lock file
# (scripts/fetch-web-drivers.sh, which keeps npm's caches in build-web/); no
# browser is downloaded.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build-web.sh" >/dev/null
"$root/scripts/install-deps.sh" webtest
"$root/scripts/fetch-web-drivers.sh"
cd "$root/tests/web"
exec node --test
