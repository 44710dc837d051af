#!/bin/sh
# Builds GLFW as a static library for 64-bit Windows from Debian's own source
# package, and installs it into a prefix: scripts/build-glfw-windows.sh PREFIX.
# It does nothing when PREFIX holds a build already. The source is that of this
# system's own Debian release (GLFW 3.3 on Debian 12, 3.4 on Debian 13), so that
# the .exe has the GLFW that the Linux build has. It comes through apt with a
# private source list and state, so the system's apt configuration stays as it
# is; apt checks the .dsc against the signed archive index, and
# dpkg-source checks the tarballs against the .dsc as it unpacks them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1

[ -f "$prefix/lib/cmake/glfw3/glfw3Config.cmake" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt drops to its _apt user to download, which needs to reach and write these.
chmod 0755 "$work"
mkdir -p "$work/lists/partial" "$work/source"
chmod 0777 "$work/source"
mirror=$("$root/scripts/debian-mirror.sh")
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# shellcheck disable=SC1091 # the system's own
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$suite" ]; then
    echo "build-glfw-windows: /etc/os-release names no Debian release to take GLFW's source from" >&2
    exit 1
fi
printf 'deb-src [signed-by=%s] %s %s main\n' "$keyring" "$mirror" "$suite" >"$work/sources.list"
private_apt() {
    apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$work/lists" "$@"
}
# A name lookup can fail for a moment; apt's own retries come too quickly for it.
fetch() {
    private_apt update && (cd "$work/source" && private_apt source --download-only glfw3)
}
tries=1
until fetch; do
    [ "$tries" -lt 4 ] || { echo "build-glfw-windows: cannot fetch GLFW's source package" >&2; exit 1; }
    tries=$((tries + 1))
    sleep 10
done
dpkg-source --require-strong-checksums -x "$work"/source/glfw3_*.dsc "$work/glfw3"

cmake -S "$work/glfw3" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
cmake --build "$work/build" --parallel 2
cmake --install "$work/build"
echo "build-glfw-windows: GLFW $(basename "$work"/source/glfw3_*.dsc .dsc | cut -d_ -f2) installed into $prefix"
