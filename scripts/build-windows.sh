#!/bin/sh
# Cross-builds Orvalen for 64-bit Windows on Linux: scripts/build-windows.sh.
# Installs what is missing (MinGW-w64 and Wine), builds GLFW for Windows once
# from Debian's own source package (scripts/build-glfw-windows.sh), then the
# windows preset into build-windows/, and prints the path of orvalen.exe.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Build output goes to standard error; standard output is the .exe's path alone.
"$root/scripts/install-deps.sh" build windows >&2
"$root/scripts/build-glfw-windows.sh" "$root/build-windows/glfw" >&2
cd "$root"
"$root/scripts/renew-build-dir.sh" "$root/build-windows"
cmake --preset windows -DORVALEN_WERROR="${ORVALEN_WERROR:-ON}" >&2
cmake --build --preset windows --parallel 2 >&2
echo "$root/build-windows/orvalen.exe"
