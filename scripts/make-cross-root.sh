#!/bin/sh
# Makes the system that a cross build compiles against and runs in:
# scripts/make-cross-root.sh DIR ARCH [SUITE], ARCH one of the Debian
# architectures in cmake/architectures.txt. DIR/root gets Debian's packages of
# that architecture for building and running Orvalen and its tests (GLFW, GL
# with Mesa's llvmpipe, GoogleTest, Xlib, libpng; on a big-endian one an X server too) and in
# DIR/root/DEBIAN their libraries' symbols and shlibs files, DIR/glfw-wayland
# GLFW's Wayland build, and DIR/emulator the x86-64 qemu-user emulator that
# runs its programs. SUITE is bookworm or trixie; by default this system's own
# release. It does nothing when DIR holds the system that this version of the
# script made for that architecture and suite. Where the release has no such
# architecture, or its archive lacks packages of it, it says so in one line
# and exits 77.
#
# It needs no root and changes nothing outside DIR: debootstrap only downloads
# the packages (checking them against the archive's signed index), dpkg-deb
# unpacks them, and the emulator is unpacked from its package, not installed, so
# no binfmt handler is registered. Programs are started through the emulator
# with -L DIR/root.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cross-arch.sh
. "$root/scripts/cross-arch.sh"
# shellcheck source=scripts/packages.sh
. "$root/scripts/packages.sh"
# shellcheck source=scripts/releases.sh
. "$root/scripts/releases.sh"
usage="usage: scripts/make-cross-root.sh DIR ARCH [$(release_codenames | while read -r codename; do [ "$(release_of "$codename")" = testing ] || echo "$codename"; done | paste -sd'|' -)], ARCH one of: $(cross_arches | paste -sd' ' -)"
# debootstrap is in /usr/sbin, which an ordinary user's PATH leaves out on
# Debian; it runs without root for a download.
PATH=$PATH:/usr/sbin:/sbin
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
dir=$1
arch=$2
cross_row "$arch" || { echo "$usage" >&2; exit 2; }
# shellcheck disable=SC1091 # the system's own
suite=${3:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}
case $(release_of "$suite") in
"" | testing) echo "$usage" >&2; exit 2 ;;
esac
if [ "$(release_number "$suite")" -lt "$since" ]; then
    echo "make-cross-root: Debian $suite has no $arch; it came with Debian $since" >&2
    exit 77
fi

# The root group of cmake/packages.txt, and where the architecture is
# big-endian the X server of its own that its cases run on.
packages=$(packages root debian "$suite" | paste -sd' ' -)
[ "$endian" = little ] || packages="$packages $(packages root-big-endian debian "$suite" | paste -sd' ' -)"

# The suite, the list and this script's own checksum: a change to either
# makes the root anew.
stamp="$arch $suite $(echo "$packages" | cksum) $(cksum <"$0")"
[ "$(cat "$dir/stamp" 2>/dev/null)" = "$stamp" ] && exit 0
for command in debootstrap dpkg-deb apt-get; do
    if ! command -v "$command" >/dev/null 2>&1; then
        echo "make-cross-root: $command is missing (scripts/install-deps.sh cross installs it)" >&2
        exit 1
    fi
done

rm -rf "$dir/root" "$dir/emulator" "$dir/glfw-wayland" "$dir/suite" "$dir/stamp"
mkdir -p "$dir"
# shellcheck source=scripts/apt-scratch.sh
. "$root/scripts/apt-scratch.sh"
apt_scratch download

mirror=$("$root/scripts/debian-mirror.sh")
# shellcheck disable=SC2086 # the list is split into its words on purpose
if ! debootstrap --download-only --arch="$arch" --variant=minbase \
    --include="$(echo $packages | tr ' ' ,)" "$suite" "$work/system" "$mirror" >"$work/debootstrap.log" 2>&1; then
    # Packages that the release's signed index lists but its archive does not
    # give (seen: Debian 13's armel, ppc64el and s390x, 404 from the mirror).
    lacking=$(sed -n 's/.*Couldn.t download package \([^ ]*\) (ver \([^ ]*\).*/\1 \2/p' "$work/debootstrap.log" |
        head -n 1)
    if [ -n "$lacking" ]; then
        echo "make-cross-root: Debian $suite's archive lacks $arch packages that its index lists ($lacking, say)" >&2
        exit 77
    fi
    tail -n 20 "$work/debootstrap.log" >&2
    echo "make-cross-root: debootstrap could not download Debian $suite for $arch" >&2
    exit 1
fi
# Up to GLFW 3.3 the Wayland build has the X11 build's file names: it goes to
# a folder of its own, which the Wayland tests put first in the library path.
# The libraries' symbols and shlibs files go to root/DEBIAN, where
# dpkg-shlibdeps looks for them when it finds a library outside this machine's
# own packages: that is how the cross-built .deb gets its dependencies.
mkdir -p "$dir/root/DEBIAN" "$dir/glfw-wayland"
for package in "$work"/system/var/cache/apt/archives/*.deb; do
    case $(basename "$package") in
    libglfw3-wayland_*)
        dpkg-deb -x "$package" "$work/wayland"
        cp -P "$work"/wayland/usr/lib/*/libglfw.so.3* "$dir/glfw-wayland/" 2>/dev/null || true
        ;;
    *)
        dpkg-deb -x "$package" "$dir/root"
        rm -rf "$work/control"
        dpkg-deb -e "$package" "$work/control"
        for file in symbols shlibs; do
            # Each file's last line ended, so that the next file's first one stands alone.
            if [ -f "$work/control/$file" ]; then awk 1 "$work/control/$file" >>"$dir/root/DEBIAN/$file"; fi
        done
        ;;
    esac
done
if ! ls "$dir"/glfw-wayland/libglfw.so.3 >/dev/null 2>&1; then
    cp -P "$dir/root/usr/lib/$multiarch"/libglfw.so.3* "$dir/glfw-wayland/"
fi
# Debian's links to absolute paths (libc's libm.so, say) would lead the
# linker into this machine's own libraries: each becomes relative to the root.
find "$dir/root" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$dir/root$target")" "$link"
done

# Debian 12's qemu-user-static holds the static emulator; from Debian 13 on it
# is a transitional package, and qemu-user holds it.
for package in qemu-user-static qemu-user; do
    (cd "$work/download" && apt-get download -q "$package" >/dev/null)
    dpkg-deb -x "$work/download/${package}"_*.deb "$work/qemu"
    for name in "qemu-$qemu-static" "qemu-$qemu"; do
        if [ -f "$work/qemu/usr/bin/$name" ] && [ ! -L "$work/qemu/usr/bin/$name" ]; then
            mkdir "$dir/emulator"
            cp "$work/qemu/usr/bin/$name" "$dir/emulator/qemu-static"
            break 2
        fi
    done
done
if [ ! -x "$dir/emulator/qemu-static" ]; then
    echo "make-cross-root: neither qemu-user-static nor qemu-user holds qemu-$qemu" >&2
    exit 1
fi
echo "$stamp" >"$dir/stamp"
echo "make-cross-root: Debian $suite for $arch in $dir/root, its emulator in $dir/emulator" >&2
