#!/bin/sh
# Sets orvalen against the bare Xlib/GLX floor on one private X server:
# scripts/bench.sh [--runs N] [--seconds S] (5 runs of 5 s each by default).
# Builds the release preset, runs the two in turn (A B A B ...), each with the
# preloaded frame counter, and prints the medians with the ratio orvalen/floor.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
seconds=5
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--seconds S]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target orvalen orvalen_floor orvalen_swapcount orvalen_bench \
    --parallel 2 >/dev/null

mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
glfw=$(dpkg-query -W -f='${Version}' libglfw3 2>/dev/null || echo unknown)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}; Mesa $mesa (llvmpipe, in Xvfb); GLFW $glfw"
exec build/bench/orvalen_bench "$runs" "$seconds" build/bench/liborvalen_swapcount.so build/orvalen \
    build/bench/orvalen_floor
