#!/bin/sh
# Builds Orvalen with AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitize preset: clang++, into build-sanitize/) and runs the whole suite
# there. Any finding fails it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset sanitize -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
cmake --build --preset sanitize --parallel "$jobs"
exec ctest --preset sanitize --parallel "$jobs"
