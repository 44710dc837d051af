#!/bin/sh
# Makes a build folder anew when CMake configured it for another source
# folder, as after the clone was moved or renamed, where CMake would refuse
# it: scripts/renew-build-dir.sh DIR, DIR being one of this clone's build
# folders. It says so in one line, and keeps the private desktop system,
# which does not depend on the clone's path and takes minutes to make, and
# the folder's run lock (scripts/build-lock.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
[ -f "$dir/CMakeCache.txt" ] || exit 0
was=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
# CMake keeps the path it was given or the physical one, symbolic links resolved.
[ "$was" = "$root" ] || [ "$was" = "$(cd "$root" && pwd -P)" ] && exit 0
echo "renew-build-dir: $dir was configured for $was; making it anew for $root" >&2
find "$dir" -mindepth 1 -maxdepth 1 ! -name desktop-system ! -name desktop-system.lock ! -name run.lock -exec rm -rf {} +
