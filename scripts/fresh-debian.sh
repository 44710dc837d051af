#!/bin/sh
# Runs a command on a fresh clone of this checkout inside a brand-new minimal
# Debian, so that nothing installed on this machine by hand can stand in for a
# missing install step: scripts/fresh-debian.sh [--suite SUITE] COMMAND [ARG...],
# for instance scripts/fresh-debian.sh --suite trixie .ci/run. SUITE is bookworm
# (Debian 12, the default) or trixie (Debian 13). The command runs in the clone, at
# "/root/my projects/orvalen" (a path with a space on purpose), and its exit
# status is this script's.
#
# The base system is made once with debootstrap --variant=minbase and kept as a
# tarball in ${XDG_CACHE_HOME:-$HOME/.cache}/orvalen/; every run unpacks a fresh
# copy and removes it afterwards. The packages that runs download are kept there
# too, so that a second run downloads nothing again. It needs root.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

usage="usage: scripts/fresh-debian.sh [--suite bookworm|trixie] COMMAND [ARG...]"
suite=bookworm
if [ "${1:-}" = --suite ]; then
    suite=${2:-}
    shift 2 || shift $#
fi
case $suite in
bookworm) release=12 ;;
trixie) release=13 ;;
*) echo "$usage" >&2; exit 2 ;;
esac
if [ $# -eq 0 ]; then
    echo "$usage" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-debian: needs root (debootstrap, chroot and mounts); run it with sudo" >&2
    exit 1
fi
if ! command -v debootstrap >/dev/null 2>&1 &&
    ! "$root/scripts/install-deps.sh" fresh >/dev/null 2>&1; then
    echo "fresh-debian: debootstrap is missing and could not be installed" >&2
    exit 1
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/orvalen"
base="$cache/debian-$suite-minbase.tar"
# Each release downloads its own versions of the packages.
archives="$cache/apt-archives-$suite"
mkdir -p "$cache" "$archives/partial"

# One run of a release at a time uses its part of the cache: apt in two systems
# at once cannot share the package folder.
exec 9>"$cache/lock-$suite"
if ! flock -n 9; then
    echo "fresh-debian: waiting for another Debian $release run to finish with $cache" >&2
    flock 9
fi

# Makes the base system once; a tarball is kept only when debootstrap finished.
if [ ! -f "$base" ]; then
    mirror=$("$root/scripts/debian-mirror.sh")
    echo "fresh-debian: making a minimal Debian $release from $mirror (once)" >&2
    staging=$(mktemp -d "$cache/debootstrap.XXXXXX")
    if ! debootstrap --variant=minbase "$suite" "$staging" "$mirror" >"$staging.log" 2>&1; then
        tail -n 20 "$staging.log" >&2
        rm -rf "$staging" "$staging.log"
        echo "fresh-debian: debootstrap failed" >&2
        exit 1
    fi
    # debootstrap leaves its downloads behind; the tarball need not carry them.
    rm -f "$staging"/var/cache/apt/archives/*.deb
    tar -C "$staging" -cf "$base.partial" .
    mv "$base.partial" "$base"
    rm -rf "$staging" "$staging.log"
fi

# A fresh copy of the system, on disk rather than in a tmpfs: the suite builds in it.
system=$(mktemp -d /var/tmp/orvalen-fresh-debian.XXXXXX)
trap 'rm -rf "$system"' EXIT
tar -C "$system" -xf "$base"
# mktemp made both this folder and the one the tarball was made from 0700; as
# the system's root it must be 0755, or no user but root (apt's _apt, for one)
# can reach anything in it.
chmod 0755 "$system"

# What a container gets from its host: name resolution and the CA bundle (without
# it, HTTPS registries such as npm's cannot be reached from inside), with the
# host's own local CAs, so that the bundle keeps them when a package in there
# (ca-certificates, which npm needs) makes it anew.
cp /etc/resolv.conf "$system/etc/resolv.conf"
if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    mkdir -p "$system/etc/ssl/certs"
    cp /etc/ssl/certs/ca-certificates.crt "$system/etc/ssl/certs/"
fi
if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$system/usr/local/share/ca-certificates"
    cp -R /usr/local/share/ca-certificates/. "$system/usr/local/share/ca-certificates/"
fi
# Packages must not start services: nothing here runs an init system.
printf '#!/bin/sh\nexit 101\n' >"$system/usr/sbin/policy-rc.d"
chmod 0755 "$system/usr/sbin/policy-rc.d"

clone="/root/my projects/orvalen"
git clone -q "$root" "$system$clone"

# In private mount and PID namespaces: the mounts vanish with the namespace, and
# so does every process the command left running. It runs in the background so
# that a signal to this script is acted on at once: it kills unshare (which
# ignores SIGTERM and SIGINT while it waits), and unshare's end kills the
# namespace's first process (--kill-child), and with it every other.
# A command started in the background reads /dev/null unless told otherwise:
# it keeps this script's standard input, through descriptor 8, where there is one.
if [ -e /proc/self/fd/0 ]; then
    exec 8<&0
else
    exec 8</dev/null
fi
unshare --mount --propagation private --pid --kill-child sh -eu -c '
    system=$1 archives=$2 clone=$3
    shift 3
    mount -t proc proc "$system/proc"
    mount --rbind /sys "$system/sys"
    mount --rbind /dev "$system/dev"
    mount --bind "$archives" "$system/var/cache/apt/archives"
    exec chroot "$system" /usr/bin/env -i \
        HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" ORVALEN_FRESH_DEBIAN=1 \
        /bin/sh -c "cd \"\$1\" && shift && exec \"\$@\"" sh "$clone" "$@"
' sh "$system" "$archives" "$clone" "$@" 0<&8 8<&- 9>&- &
command_pid=$!
trap 'kill -KILL "$command_pid" 2>/dev/null; wait "$command_pid" || true; exit 130' INT
trap 'kill -KILL "$command_pid" 2>/dev/null; wait "$command_pid" || true; exit 143' TERM
status=0
wait "$command_pid" || status=$?
exit "$status"
