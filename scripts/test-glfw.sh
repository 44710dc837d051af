#!/bin/sh
# Builds Orvalen against GLFW releases that users' systems ship and Debian's
# mirror does not carry, and runs the cases that depend on GLFW and run on
# X11 against each: scripts/test-glfw.sh [VERSION...], by default those that
# cmake/glfw-releases.txt marks as tested (3.2.1 and 3.3.2), the oldest of
# each minor version still shipped. Each version's X11
# library is built from its source tarball (scripts/build-glfw.sh) into
# build-glfw-VERSION/glfw, and Orvalen with its tests into build-glfw-VERSION.
# Where a tarball is not there, that version is skipped with one line saying
# so, except in CI (CI=true), where it fails. Set ORVALEN_WERROR=ON to make
# compiler warnings fail the build, as CI does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
versions=${*:-$(awk '!/^#/ && $3 == "yes" { print $1 }' "$root/cmake/glfw-releases.txt")}
# Two jobs at a time, as in scripts/test.sh: each window case draws flat out.
jobs=2

"$root/scripts/install-deps.sh" build test glfw
status=0
for version in $versions; do
    build="$root/build-glfw-$version"
    built=0
    "$root/scripts/build-glfw.sh" "$version" "$build/glfw" || built=$?
    if [ "$built" -eq 77 ] && [ "${CI:-}" != true ]; then
        echo "test-glfw: skipped GLFW $version: its source tarball is not there (see the line above)" >&2
        continue
    fi
    [ "$built" -eq 0 ] || { status=1; continue; }
    # This GLFW alone: its prefix comes before the system's in CMake's search.
    "$root/scripts/renew-build-dir.sh" "$build"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DCMAKE_PREFIX_PATH="$build/glfw" -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}" >&2
    cmake --build "$build" --parallel "$jobs" >&2
    found=$(sed -n 's/^glfw3_DIR:[^=]*=//p' "$build/CMakeCache.txt")
    case $found in
    "$build/glfw/"*) ;;
    *)
        echo "test-glfw: $build was configured against the GLFW in $found, not GLFW $version" >&2
        status=1
        continue
        ;;
    esac
    echo "test-glfw: GLFW $version: the command line, the window, the lifecycle, a lost X server and window" >&2
    (cd "$build" && ctest --parallel "$jobs" --output-on-failure -L display) || status=1
    (cd "$build" && ctest --output-on-failure -R 'XServerLost|DestroyedWindow') || status=1
done
exit "$status"
