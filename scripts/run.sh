#!/bin/sh
# Builds Orvalen (the release preset, into build/) and runs it:
# scripts/run.sh X1 Y1 X2 Y2 X3 Y3. The arguments go to the program unchanged;
# it checks them itself.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Build output goes to standard error, so that standard output stays the program's.
# Only what building and running need; the test tools come with scripts/test.sh.
"$root/scripts/install-deps.sh" build >&2
cd "$root"
# shellcheck source=scripts/build-lock.sh
. "$root/scripts/build-lock.sh"
lock_build_dir run.sh build
"$root/scripts/renew-build-dir.sh" "$root/build"
# Without the tests, whose tools run.sh does not install; scripts/test.sh turns
# them on in the same build folder.
if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset release -DBUILD_TESTING=OFF >&2
fi
cmake --build --preset release --target orvalen --parallel 2 >&2
# The build is done: the program runs without the lock, for as long as its
# window is open.
exec 9>&-
exec "$root/build/orvalen" "$@"
