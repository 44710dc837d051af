#!/bin/sh
# Makes a fresh 64-bit Wine prefix for the windows tests, once per test run:
# tests/support/wine-prefix.sh PREFIX. Everything Wine keeps goes under the
# build folder: the prefix and the home it runs with. TMPDIR is unset, as Wine
# 10 (Debian 13) aborts with "free(): invalid pointer" whenever it is set. It
# runs without a display, and waits for wineserver so that nothing of Wine's
# outlives it. Without wine there is nothing to make, and the tests skip.
set -eu
prefix=$1

if ! command -v wine >/dev/null 2>&1; then
    echo "wine-prefix: no wine here; the windows tests will skip (scripts/build-windows.sh installs it)" >&2
    exit 0
fi
rm -rf "$prefix" "$prefix-home"
mkdir -p "$prefix-home"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' HOME="$prefix-home" \
    XDG_CACHE_HOME="$prefix-home/.cache" XDG_CONFIG_HOME="$prefix-home/.config" XDG_DATA_HOME="$prefix-home/.local/share"
unset DISPLAY WAYLAND_DISPLAY TMPDIR
wineboot -i
wineserver -w
# The folder that wineserver kept its socket in, server-DEV-INODE for the
# prefix, which Wine leaves behind: in /run/user/UID/wine where there is such
# a folder, otherwise in a /tmp/wine-XXXXXX, removed too when then empty.
server=server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")
for dir in "/run/user/$(id -u)/wine" /tmp/wine-*; do
    if [ -d "$dir/$server" ]; then
        rm -rf "${dir:?}/$server"
        rmdir "$dir" 2>/dev/null || true
    fi
done
echo "wine-prefix: made $prefix"
