#!/bin/sh
# Fetches GLFW's Wayland build into a folder of the build tree, for the Wayland
# tests: scripts/fetch-glfw-wayland.sh DEST. Debian's libglfw3-wayland conflicts
# with the X11 build, so it is unpacked rather than installed; apt verifies the
# package against the signed archive index as it downloads it. Without apt the
# folder stays empty and the Wayland tests skip.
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
(cd "$work/download" && apt-get download -q libglfw3-wayland)
dpkg-deb -x "$work"/download/libglfw3-wayland_*.deb "$work/root"

mkdir -p "$dest"
cp -P "$work"/root/usr/lib/*/libglfw.so.3* "$dest"/
echo "fetch-glfw-wayland: unpacked $(basename "$work"/download/*.deb) into $dest"
