#!/bin/sh
# Builds GLFW as a static library for 64-bit Windows from Debian's own source
# package, and installs it into a prefix: scripts/build-glfw-windows.sh PREFIX.
# It does nothing when PREFIX holds a build already. The source is that of this
# system's own Debian release (GLFW 3.3 on Debian 12, 3.4 on Debian 13), so that
# the .exe has the GLFW that the Linux build has, fetched and checked by
# scripts/fetch-glfw-source.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1

[ -f "$prefix/lib/cmake/glfw3/glfw3Config.cmake" ] && exit 0

# shellcheck disable=SC1091 # the system's own
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$suite" ]; then
    echo "build-glfw-windows: /etc/os-release names no Debian release to take GLFW's source from" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$("$root/scripts/fetch-glfw-source.sh" "$suite" "$work/glfw3")

cmake -S "$work/glfw3" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
cmake --build "$work/build" --parallel 2
cmake --install "$work/build"
echo "build-glfw-windows: GLFW $version installed into $prefix"
