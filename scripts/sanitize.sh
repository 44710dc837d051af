#!/bin/sh
# Builds Orvalen with AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitize preset: clang++, into build-sanitize/) and runs the whole suite
# there. Any finding fails it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# Two jobs at a time, whatever the machine: every window test keeps a program
# drawing flat out, so more would only slow each other down.
jobs=2

"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset sanitize -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
cmake --build --preset sanitize --parallel "$jobs"
exec ctest --preset sanitize --parallel "$jobs"
