#!/bin/sh
# Sets orvalen against the bare Xlib/GLX floor on one private X server:
# scripts/bench.sh [--runs N] [--seconds S] [--arm64] (5 runs of 5 s each by
# default). Builds the release preset, runs the two in turn (A B A B ...), each
# with the preloaded frame counter, and prints the medians with the ratio
# orvalen/floor: on llvmpipe, then on zink over lavapipe (Mesa's GL on Vulkan),
# the floor on the same driver each time. With --arm64, the same for the arm64
# build on llvmpipe, both programs and the runner under qemu (the arm64 root
# made as scripts/test.sh arm64 does).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
seconds=5
preset=release
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --arm64) preset=arm64; shift ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--seconds S] [--arm64]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh"
# Its X server comes from the tests' private desktop system, as theirs do.
"$root/scripts/make-desktop-system.sh" "$root/build/desktop-system"
cd "$root"
dir=build
mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
glfw=$(dpkg-query -W -f='${Version}' libglfw3 2>/dev/null || echo unknown)
if [ "$preset" = arm64 ]; then
    "$root/scripts/install-deps.sh" arm64
    "$root/scripts/make-arm64-root.sh" "$root/build-arm64/system"
    dir=build-arm64
    # The root's own versions, from the packages it was made of.
    version_in_root() {
        ls "$root"/build-arm64/system/root/usr/share/doc/"$1"/changelog.Debian.gz >/dev/null 2>&1 &&
            zcat "$root"/build-arm64/system/root/usr/share/doc/"$1"/changelog.Debian.gz | sed -n '1s/.*(\(.*\)).*/\1/p'
    }
    mesa="$(version_in_root libgl1-mesa-dri || echo unknown), arm64 under qemu"
    glfw="$(version_in_root libglfw3 || echo unknown), arm64"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target orvalen orvalen_floor orvalen_swap_counter orvalen_bench \
    --parallel 2 >/dev/null

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}; Mesa $mesa (in Xvfb); GLFW $glfw"
# The runner starts through the emulator in the arm64 build, and starts the
# programs through it in turn. zink's lavapipe is the host's alone.
drivers="llvmpipe zink"
set --
if [ "$preset" = arm64 ]; then
    set -- "$root/build-arm64/system/emulator/qemu-aarch64-static" -L "$root/build-arm64/system/root"
    drivers=llvmpipe
fi
for driver in $drivers; do
    echo
    "$@" "$dir/bench/orvalen_bench" "$runs" "$seconds" "$dir/bench/liborvalen_swap_counter.so" "$dir/orvalen" \
        "$dir/bench/orvalen_floor" "$driver"
done
