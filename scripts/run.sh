#!/bin/sh
# Builds Orvalen (Release, into build/) and runs it: scripts/run.sh X1 Y1 X2 Y2 X3 Y3.
# The arguments go to the program unchanged; it checks them itself.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Build output goes to standard error, so that standard output stays the program's.
"$root/scripts/install-deps.sh" >&2
if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$root/build" --target orvalen --parallel "$(nproc 2>/dev/null || echo 2)" >&2
exec "$root/build/orvalen" "$@"
