#!/bin/sh
# Fetches GLFW's Wayland build into a folder of the build tree, for the Wayland
# tests: scripts/fetch-glfw-wayland.sh DEST. Up to GLFW 3.3 (Debian 12) that
# build is libglfw3-wayland, which conflicts with the installed X11 build, so it
# is unpacked rather than installed. From GLFW 3.4 (Debian 13) libglfw3 itself
# holds both and libglfw3-wayland is an empty transitional package; then
# libglfw3 is unpacked. apt verifies each package against the signed archive
# index as it downloads it. Without apt the folder stays empty and the Wayland
# tests skip.
set -eu
dest=$1

[ -e "$dest/libglfw.so.3" ] && exit 0
if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "fetch-glfw-wayland: no apt-get here; the Wayland tests will skip" >&2
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt drops to its _apt user to download, which needs to write here.
chmod 0755 "$work"
mkdir "$work/download"
chmod 0777 "$work/download"

# Downloads and unpacks one package; true when it holds GLFW's library.
unpack() {
    (cd "$work/download" && apt-get download -q "$1")
    rm -rf "$work/root"
    dpkg-deb -x "$work"/download/"$1"_*.deb "$work/root"
    ls "$work"/root/usr/lib/*/libglfw.so.3 >/dev/null 2>&1
}
if unpack libglfw3-wayland; then
    package=libglfw3-wayland
elif unpack libglfw3; then
    package=libglfw3
else
    echo "fetch-glfw-wayland: neither libglfw3-wayland nor libglfw3 holds libglfw.so.3" >&2
    exit 1
fi

mkdir -p "$dest"
cp -P "$work"/root/usr/lib/*/libglfw.so.3* "$dest"/
echo "fetch-glfw-wayland: unpacked $(basename "$work"/download/${package}_*.deb) into $dest"
