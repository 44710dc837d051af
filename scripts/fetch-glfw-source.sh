#!/bin/sh
# Fetches GLFW's source from Debian's archive and unpacks it:
# scripts/fetch-glfw-source.sh SUITE DEST, SUITE being a Debian release
# (bookworm, trixie) and DEST a folder that must not exist yet. It
# comes through apt with a private source list and state, so the system's apt
# configuration stays as it is; apt checks the .dsc against the archive's
# signed index, and dpkg-source checks the tarballs against the .dsc as it
# unpacks them. Prints the version it unpacked.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
    echo "usage: scripts/fetch-glfw-source.sh SUITE DEST" >&2
    exit 2
fi
suite=$1
dest=$2

# shellcheck source=scripts/apt-scratch.sh
. "$root/scripts/apt-scratch.sh"
apt_scratch source
mkdir -p "$work/lists/partial"
mirror=$("$root/scripts/debian-mirror.sh")
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
printf 'deb-src [signed-by=%s] %s %s main\n' "$keyring" "$mirror" "$suite" >"$work/sources.list"
private_apt() {
    apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$work/lists" "$@"
}
# A name lookup can fail for a moment; apt's own retries come too quickly for it.
fetch() {
    private_apt update >&2 && (cd "$work/source" && private_apt source --download-only glfw3 >&2)
}
tries=1
until fetch; do
    [ "$tries" -lt 4 ] || { echo "fetch-glfw-source: cannot fetch GLFW's source package from $suite" >&2; exit 1; }
    tries=$((tries + 1))
    sleep 10
done
dpkg-source --require-strong-checksums -x "$work"/source/glfw3_*.dsc "$dest" >&2
basename "$work"/source/glfw3_*.dsc .dsc | cut -d_ -f2
