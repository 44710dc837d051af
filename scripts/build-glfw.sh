#!/bin/sh
# Builds one GLFW release's X11 library from its source tarball and installs it
# into a prefix: scripts/build-glfw.sh VERSION PREFIX. The tarballs are GLFW's
# library sources, kept outside this repository in ../shared/glfw beside the
# clone, or in the folder that ORVALEN_GLFW_SOURCES names. Each is checked
# against the sum written here before it is unpacked, whatever that folder's
# own list says (cmake/glfw-releases.txt holds the versions and their sums).
# It does nothing when PREFIX holds that version already.
# Exit status 77, with one line, when the tarball is not there.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
    echo "usage: scripts/build-glfw.sh VERSION PREFIX" >&2
    exit 2
fi
version=$1
prefix=$2
sources=${ORVALEN_GLFW_SOURCES:-$root/../shared/glfw}

# The releases that users' systems ship and Debian's mirror does not carry,
# with their sums.
releases="$root/cmake/glfw-releases.txt"
sum=$(awk -v version="$version" '!/^#/ && $1 == version { print $2 }' "$releases")
if [ -z "$sum" ]; then
    echo "build-glfw: no known source for GLFW $version ($(awk '!/^#/ && NF { print $1 }' "$releases" | paste -sd, - | sed 's/,/, /g'))" >&2
    exit 2
fi

stamp="$prefix/.orvalen-glfw-$sum"
[ -f "$stamp" ] && exit 0

tarball="$sources/glfw-$version-library.tar.gz"
if [ ! -f "$tarball" ]; then
    echo "build-glfw: GLFW $version's source is not there ($tarball); set ORVALEN_GLFW_SOURCES to the folder that holds glfw-$version-library.tar.gz" >&2
    exit 77
fi
if [ "$(sha256sum <"$tarball" | cut -d' ' -f1)" != "$sum" ]; then
    echo "build-glfw: $tarball is not GLFW $version's source: its SHA-256 sum differs" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$tarball" -C "$work"
# 3.2's CMake files ask for CMake 2.8.12, which CMake 4 refuses without a floor.
floor=""
case $(cmake --version | sed -n 's/^cmake version \([0-9]*\).*/\1/p') in
[0-3]) ;;
*) floor=-DCMAKE_POLICY_VERSION_MINIMUM=3.5 ;;
esac
cmake -S "$work/glfw-$version" -B "$work/build" -Wno-dev $floor \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >&2
cmake --build "$work/build" --parallel 2 >&2
rm -rf "$prefix"
cmake --install "$work/build" >&2
: >"$stamp"
echo "build-glfw: GLFW $version installed into $prefix" >&2
