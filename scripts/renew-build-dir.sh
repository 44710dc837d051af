#!/bin/sh
# Makes a build folder anew when CMake configured it for another source
# folder, as after the clone was moved or renamed, or with a toolchain file
# that is gone since, where CMake would refuse it: scripts/renew-build-dir.sh
# DIR, DIR being one of this clone's build folders. It says so in one line, and keeps the private desktop system and
# a cross build's root (system), which do not depend on the clone's path and
# take minutes to make, and the folder's run lock (scripts/build-lock.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
[ -f "$dir/CMakeCache.txt" ] || exit 0
was=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
# A toolchain file that is no longer there (one renamed since): CMake keeps
# the first one a folder was configured with, and would stop.
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt")
# CMake keeps the path it was given or the physical one, symbolic links resolved.
if [ "$was" = "$root" ] || [ "$was" = "$(cd "$root" && pwd -P)" ]; then
    [ -n "$toolchain" ] && [ ! -e "$toolchain" ] || exit 0
    echo "renew-build-dir: $dir was configured with $toolchain, which is gone; making it anew" >&2
else
    echo "renew-build-dir: $dir was configured for $was; making it anew for $root" >&2
fi
find "$dir" -mindepth 1 -maxdepth 1 ! -name desktop-system ! -name desktop-system.lock ! -name system ! -name run.lock -exec rm -rf {} +
