#!/bin/sh
# Runs a command on a fresh clone of this checkout inside a brand-new minimal
# Debian, so that nothing installed on this machine by hand can stand in for a
# missing install step: scripts/fresh-debian.sh [--suite SUITE] COMMAND [ARG...],
# for instance scripts/fresh-debian.sh --suite trixie .ci/run. SUITE is a
# codename of cmake/releases.txt: bookworm (Debian 12, the default, the
# first row), trixie (Debian 13) or forky (Debian testing). The command runs as a
# newcomer would run it: as the ordinary user "newcomer", who may use sudo,
# through a login (su -) that gives the umask of the release's own login (0022
# on Debian 12, 0002 on Debian 13), in the clone at
# "/home/newcomer/my projects/orvalen" (a path with a space on purpose), which
# the newcomer clones from a bundle of the checkout's commit. Its exit status
# is this script's.
#
# The base system is made once with debootstrap --variant=minbase and kept as a
# tarball in ${XDG_CACHE_HOME:-$HOME/.cache}/orvalen/; every run unpacks a fresh
# copy and removes it afterwards. The packages that runs download are kept there
# too, so that a second run downloads nothing again. It needs root.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# shellcheck source=scripts/releases.sh
. "$root/scripts/releases.sh"
usage="usage: scripts/fresh-debian.sh [--suite $(release_codenames | paste -sd'|' -)] COMMAND [ARG...]"
suite=$(release_codenames | head -n 1)
if [ "${1:-}" = --suite ]; then
    suite=${2:-}
    shift 2 || shift $#
fi
release=$(release_of "$suite")
[ -n "$release" ] || { echo "$usage" >&2; exit 2; }
if [ $# -eq 0 ]; then
    echo "$usage" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-debian: needs root (debootstrap, mounts and pivot_root); run it with sudo" >&2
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
    # A debootstrap older than the release has no script of its name; the
    # releases after Debian 13 are made as unstable is.
    script=/usr/share/debootstrap/scripts/$suite
    [ -e "$script" ] || script=/usr/share/debootstrap/scripts/sid
    if ! debootstrap --variant=minbase "$suite" "$staging" "$mirror" "$script" >"$staging.log" 2>&1; then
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
# The system shares this machine's name, which sudo looks up, as an installed
# Debian's /etc/hosts names it.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$system/etc/hosts"
if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    mkdir -p "$system/etc/ssl/certs"
    cp /etc/ssl/certs/ca-certificates.crt "$system/etc/ssl/certs/"
fi
if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$system/usr/local/share/ca-certificates"
    cp -R /usr/local/share/ca-certificates/. "$system/usr/local/share/ca-certificates/"
fi
# What a booted system has in /tmp: the folder of the X servers' sockets,
# which systemd's tmpfiles.d/x11.conf makes at boot.
mkdir -p "$system/tmp/.X11-unix"
chmod 1777 "$system/tmp/.X11-unix"
# Debian testing's index on the mirror may be past the date its Release file
# gives as Valid-Until, which apt then refuses. This system is made for one run
# and thrown away, so its apt takes the index all the same; nothing else is told to.
if [ "$release" = testing ]; then
    printf 'Acquire::Check-Valid-Until "false";\n' >"$system/etc/apt/apt.conf.d/80orvalen-testing-index"
fi
# Packages must not start services: nothing here runs an init system.
printf '#!/bin/sh\nexit 101\n' >"$system/usr/sbin/policy-rc.d"
chmod 0755 "$system/usr/sbin/policy-rc.d"

# GLFW's library sources for scripts/test-glfw.sh, which live beside the
# checkout, not in it: a read-only copy, which the command finds through
# ORVALEN_GLFW_SOURCES. Without them there, that script says so.
glfw_sources=/var/tmp/orvalen-glfw-sources
if [ -d "${ORVALEN_GLFW_SOURCES:-$root/../shared/glfw}" ]; then
    cp -R "${ORVALEN_GLFW_SOURCES:-$root/../shared/glfw}" "$system$glfw_sources"
    chmod -R a+rX,a-w "$system$glfw_sources"
fi

# The checkout's commit, as a bundle that the newcomer clones from inside.
bundle=/var/tmp/orvalen.bundle
branch=$(git -C "$root" symbolic-ref -q --short HEAD || true)
git -C "$root" bundle create -q "$system$bundle" HEAD ${branch:+"$branch"}
chmod 0644 "$system$bundle"
user=newcomer
clone="/home/$user/my projects/orvalen"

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
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private --pid --kill-child sh -eu -c '
    system=$1 archives=$2 bundle=$3 clone=$4 user=$5 glfw_sources=$6
    shift 6
    # The system becomes the root through pivot_root, not chroot: in a chroot
    # the kernel refuses user namespaces, which the tests make and enter.
    mount --rbind "$system" "$system"
    mount -t proc proc "$system/proc"
    mount --rbind /sys "$system/sys"
    mount --rbind /dev "$system/dev"
    mount --bind "$archives" "$system/var/cache/apt/archives"
    mkdir -p "$system/.host"
    cd "$system"
    pivot_root . .host
    cd /
    umount -l /.host
    rmdir /.host
    # As root: what a newcomer who cloned the project has, sudo and git, and
    # the newcomer, an ordinary user with a home and a login shell, in the sudo
    # group like the first user of a desktop, let through sudo without a password
    # since nobody is there to type one.
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        sh -euc "
            apt-get update -q -o Acquire::Retries=3 >/dev/null
            apt-get install -y -q -o Acquire::Retries=3 --no-install-recommends sudo git >/dev/null
            useradd --create-home --shell /bin/bash --groups sudo \"\$1\"
            echo \"\$1 ALL=(ALL:ALL) NOPASSWD: ALL\" >/etc/sudoers.d/newcomer
            chmod 0440 /etc/sudoers.d/newcomer
        " sh "$user"
    # Then as the newcomer, through su --login (su -), whose login sets the
    # environment and the umask anew: the clone, and in it the command, given
    # only what is passed here. After "--", su reads nothing more as its own.
    exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        su --login --command="mkdir -p \"\${2%/*}\" && git -c advice.detachedHead=false -c init.defaultBranch=main clone -q \"\$1\" \"\$2\" &&
            cd \"\$2\" && shift 2 && exec env \"\$@\"" -- "$user" sh "$bundle" "$clone" \
        LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" ORVALEN_FRESH_DEBIAN=1 ORVALEN_GLFW_SOURCES="$glfw_sources" "$@"
' sh "$system" "$archives" "$bundle" "$clone" "$user" "$glfw_sources" "$@" 0<&8 8<&- 9>&- &
command_pid=$!
trap 'kill -KILL "$command_pid" 2>/dev/null; wait "$command_pid" || true; exit 130' INT
trap 'kill -KILL "$command_pid" 2>/dev/null; wait "$command_pid" || true; exit 143' TERM
status=0
wait "$command_pid" || status=$?
exit "$status"
