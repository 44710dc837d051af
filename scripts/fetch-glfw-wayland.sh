#!/bin/sh
# Puts GLFW's Wayland build into a folder of the build tree, for the Wayland
# tests: scripts/fetch-glfw-wayland.sh DEST [INSTALLED]. From GLFW 3.4 (Debian
# 13) the installed libglfw3, INSTALLED, holds both the X11 and the Wayland
# build, and it is copied, with no download. Up to GLFW 3.3 (Debian 12) the
# Wayland build is libglfw3-wayland, which conflicts with the installed X11
# build, so it is downloaded and unpacked rather than installed; apt verifies
# it against the signed archive index as it downloads it. Where it cannot be
# fetched (no apt, no network), DEST/why says why in one line, which the
# Wayland tests give as their reason to skip.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
installed=${2:-}

[ -e "$dest/libglfw.so.3" ] && exit 0
mkdir -p "$dest"
rm -f "$dest/why"

# A GLFW built for Wayland exports its Wayland functions. The copy keeps the
# library's own name (libglfw.so.3.4), by which the tests tell its version,
# with libglfw.so.3 linked to it, as the package has them.
if [ -n "$installed" ] && [ -f "$installed" ] && grep -q glfwGetWaylandDisplay "$installed"; then
    name=$(basename "$(readlink -f "$installed")")
    cp -L "$installed" "$dest/$name"
    [ "$name" = libglfw.so.3 ] || ln -sf "$name" "$dest/libglfw.so.3"
    echo "fetch-glfw-wayland: the installed $installed is the Wayland build too; copied it into $dest"
    exit 0
fi

# Says why the build cannot be fetched, for the Wayland tests, and stops
# without failing: they skip.
cannot() {
    echo "$*" >"$dest/why"
    echo "fetch-glfw-wayland: $*" >&2
    exit 0
}
if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
    cannot "GLFW's Wayland build is not installed, and with no apt-get here it cannot be fetched"
fi

# shellcheck source=scripts/apt-scratch.sh
. "$root/scripts/apt-scratch.sh"
apt_scratch download

# Downloads and unpacks one package; true when it holds GLFW's library.
unpack() {
    rm -rf "$work/root" "$work"/download/*.deb
    (cd "$work/download" && apt-get download -q "$1" >"$work/apt.log" 2>&1) || return 2
    dpkg-deb -x "$work"/download/"$1"_*.deb "$work/root"
    ls "$work"/root/usr/lib/*/libglfw.so.3 >/dev/null 2>&1
}
status=0
unpack libglfw3-wayland || status=$?
if [ "$status" -eq 0 ]; then
    package=libglfw3-wayland
elif [ "$status" -eq 2 ]; then
    cannot "GLFW's Wayland build is not installed, and apt-get download libglfw3-wayland failed (no network?): $(tail -n 1 "$work/apt.log")"
elif unpack libglfw3; then
    package=libglfw3
else
    echo "fetch-glfw-wayland: neither libglfw3-wayland nor libglfw3 holds libglfw.so.3" >&2
    exit 1
fi

cp -P "$work"/root/usr/lib/*/libglfw.so.3* "$dest"/
echo "fetch-glfw-wayland: unpacked $(basename "$work"/download/${package}_*.deb) into $dest"
