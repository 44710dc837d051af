#!/bin/sh
# Sets orvalen against the bare Xlib/GLX floor on one private X server:
# scripts/bench.sh [--runs N] [--seconds S] [--arch ARCH] (5 runs of 5 s each by
# default). Builds the release preset, runs the two in turn (A B A B ...), each
# with the preloaded frame counter, and prints the medians with the ratio
# orvalen/floor: on llvmpipe, then on zink over lavapipe (Mesa's GL on Vulkan),
# the floor on the same driver each time. With --arch and a Debian architecture
# of cmake/architectures.txt, the same for that cross build on llvmpipe, both
# programs and the runner under qemu (its root made as scripts/test.sh ARCH
# does).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
seconds=5
preset=release
arch=""
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --arch) preset=cross; arch=$2; shift 2 ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--seconds S] [--arch ARCH]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh"
# Its X server comes from the tests' private desktop system, as theirs do.
"$root/scripts/make-desktop-system.sh" "$root/build/desktop-system"
cd "$root"
dir=build
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
glfw=$(dpkg-query -W -f='${Version}' libglfw3 2>/dev/null || echo unknown)
if [ "$preset" = cross ]; then
    ORVALEN_ARCH=$arch
    export ORVALEN_ARCH
    dir=build-$arch
    "$root/scripts/install-deps.sh" cross
    "$root/scripts/make-cross-root.sh" "$root/$dir/system" "$arch"
    # The root's own versions, from the packages it was made of.
    version_in_root() {
        ls "$root/$dir/system/root/usr/share/doc/$1/changelog.Debian.gz" >/dev/null 2>&1 &&
            zcat "$root/$dir/system/root/usr/share/doc/$1/changelog.Debian.gz" | sed -n '1s/.*(\(.*\)).*/\1/p'
    }
    mesa="$(version_in_root libgl1-mesa-dri || echo unknown), $arch under qemu"
    glfw="$(version_in_root libglfw3 || echo unknown), $arch"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target orvalen orvalen_floor orvalen_swap_counter orvalen_bench \
    --parallel 2 >/dev/null

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}; Mesa $mesa (in Xvfb); GLFW $glfw"
# The runner starts through the emulator in a cross build (the build folder's
# emulator file holds its command, a word a line), and starts the programs
# through it in turn. zink's lavapipe is the host's alone.
drivers="llvmpipe zink"
set --
if [ "$preset" = cross ]; then
    while IFS= read -r word; do set -- "$@" "$word"; done <"$dir/emulator"
    while IFS= read -r entry; do [ -z "$entry" ] || export "${entry?}"; done <"$dir/environment"
    drivers=llvmpipe
fi
for driver in $drivers; do
    echo
    "$@" "$dir/bench/orvalen_bench" "$runs" "$seconds" "$dir/bench/liborvalen_swap_counter.so" "$dir/orvalen" \
        "$dir/bench/orvalen_floor" "$driver"
done
