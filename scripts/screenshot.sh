#!/bin/sh
# Makes the README's picture, docs/orvalen.png: the default triangle in a private X server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
# Its X server comes from the tests' private desktop system, as theirs do.
"$root/scripts/make-desktop-system.sh" "$root/build/desktop-system"
cd "$root"
"$root/scripts/renew-build-dir.sh" "$root/build"
cmake --preset release >/dev/null
cmake --build --preset release --target orvalen orvalen_screenshot --parallel 2
mkdir -p "$root/docs"
"$root/build/tests/orvalen_screenshot" "$root/build/orvalen" "$root/docs/orvalen.png" -0.5 -0.5 0.5 -0.5 0 0.5
echo "wrote docs/orvalen.png"
