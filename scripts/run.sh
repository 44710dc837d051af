#!/bin/sh
# Builds Orvalen (the release preset, into build/) and runs it:
# scripts/run.sh X1 Y1 X2 Y2 X3 Y3. The arguments go to the program unchanged;
# it checks them itself.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Build output goes to standard error, so that standard output stays the program's.
"$root/scripts/install-deps.sh" >&2
cd "$root"
if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset release >&2
fi
cmake --build --preset release --target orvalen --parallel 2 >&2
exec "$root/build/orvalen" "$@"
