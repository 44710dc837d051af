#!/bin/sh
# Builds Orvalen with its tests (into build/) and runs the whole suite.
# Set ORVALEN_WERROR=ON to make compiler warnings fail the build, as CI does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
cmake --build "$root/build" --parallel "$jobs"
# Each display test starts its own X server, so they can run side by side.
cd "$root/build"
exec ctest --output-on-failure --parallel "$jobs"
