#!/bin/sh
# Builds Orvalen with its tests and runs the whole suite:
# scripts/test.sh [PRESET], with the release preset (into build/) by default.
# With the arm64 preset, it first makes the arm64 root (scripts/make-arm64-root.sh,
# this system's Debian release), and the suite runs under qemu, the Windows
# cases and the long runs (a hundred starts, random arguments, the soak) left
# out, since each start under the emulator takes seconds. Set ORVALEN_WERROR=ON
# to make compiler warnings fail the build, as CI does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
# Two jobs at a time, whatever the machine: every window test keeps a program
# drawing flat out, so more would only slow each other down.
jobs=2

"$root/scripts/install-deps.sh" build test
if [ "$preset" = arm64 ]; then
    "$root/scripts/install-deps.sh" arm64
    "$root/scripts/make-arm64-root.sh" "$root/build-arm64/system"
fi
cd "$root"
# The tests on, also where scripts/run.sh configured the folder without them.
cmake --preset "$preset" -DBUILD_TESTING=ON -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
cmake --build --preset "$preset" --parallel "$jobs"
# Each window test starts its own X server or compositor, so they can run side by side.
exec ctest --preset "$preset" --parallel "$jobs"
