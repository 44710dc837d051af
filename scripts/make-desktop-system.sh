#!/bin/sh
# Makes the private Debian system that the suite's displays, desktops and
# package checks run from: scripts/make-desktop-system.sh DIR. DIR/root gets
# this system's own Debian release with Xvfb, openbox, weston, sway, cage,
# KWin, mutter, XWayland, their helpers, lintian and man, and what GLFW and
# Mesa need to run a program there; tests/support enters it with bubblewrap.
# It does nothing when DIR holds the system that this version of the script
# made for this release. Where this machine cannot make or enter it (a
# chroot, no user namespaces, no network, a tool missing), DIR/why says why in one line, which the cases
# that need it give as their reason to skip, and it ends with status 0; where
# making it fails, with status 1. Off Debian it makes nothing, and the tests
# take the programs from PATH.
#
# It needs no root and changes nothing outside DIR: mmdebstrap --mode=unshare
# downloads the packages (checking them against the archive's signed index)
# and installs them, maintainer scripts and all, inside a user namespace; its
# tarball is then unpacked as the user, so that every file is the user's and
# rm -rf removes it. Run as root, mmdebstrap needs no user namespace.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: scripts/make-desktop-system.sh DIR" >&2; exit 2; }
dir=$1
# shellcheck disable=SC1091 # the system's own
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# shellcheck source=scripts/packages.sh
. "$root/scripts/packages.sh"
# shellcheck source=scripts/releases.sh
. "$root/scripts/releases.sh"
# Debian testing's index on the mirror may be past the date its Release file
# gives as Valid-Until; apt in this private system, which is thrown away and
# made anew, is told to take it all the same.
aptopts=""
case $(release_of "$suite") in
"")
    echo "make-desktop-system: made only on the Debian releases of cmake/releases.txt ($(release_codenames | paste -sd' ' -)); the tests take the programs from PATH" >&2
    rm -rf "$dir"
    exit 0
    ;;
testing)
    # shellcheck disable=SC2089 # apt's own syntax, handed to it as one word
    aptopts='Acquire::Check-Valid-Until "false"'
    ;;
esac
# The desktop group of cmake/packages.txt.
packages=$(packages desktop debian "$suite" | paste -sd' ' -)
mkdir -p "$dir"
# One maker at a time: the suites of two build folders share the system.
if [ -z "${ORVALEN_DESKTOP_SYSTEM_LOCKED:-}" ]; then
    exec env ORVALEN_DESKTOP_SYSTEM_LOCKED=1 flock --close "$dir.lock" "$0" "$@"
fi
# mmdebstrap hands apt a hook "cat >&N" for its own pipe, which dash cannot
# run once N is 10 or more: the descriptors that ctest left open here would
# push it there.
exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-

# Says why the system cannot be made or entered, for the cases that need it,
# and stops without failing: they take their programs from PATH, or skip with it.
cannot() {
    echo "$*" >"$dir/why"
    echo "make-desktop-system: $*; the tests take their programs from PATH" >&2
    exit 0
}
# Could a system be entered here at all? This comes first, before the one
# made already is taken: a clone used in a chroot (schroot binds /home) may
# hold a system made outside it. That system stays, for when the clone is
# used outside again, and the cases leave it while DIR/why is there.
command -v bwrap >/dev/null 2>&1 || cannot "bwrap is missing (scripts/install-deps.sh test installs it)"
# In a chroot (/ is no mount point of its own) the kernel refuses user
# namespaces, and bubblewrap cannot make / a slave mount, even as root.
if ! awk '$5 == "/" { found = 1 } END { exit !found }' /proc/self/mountinfo 2>/dev/null; then
    cannot "this is a chroot, where bubblewrap cannot enter one"
fi
if [ "$(id -u)" -ne 0 ] && ! unshare --user --map-root-user true 2>/dev/null; then
    cannot "this kernel refuses user namespaces to ordinary users, which making and entering the private desktop system need (on Ubuntu: sysctl kernel.apparmor_restrict_unprivileged_userns=0; elsewhere: sysctl kernel.unprivileged_userns_clone=1 or user.max_user_namespaces)"
fi
if ! bwrap_error=$(bwrap --ro-bind / / true 2>&1); then
    cannot "bubblewrap cannot run here: $bwrap_error"
fi

# The release, the list and this script's own checksum: a change to either
# makes the system anew.
stamp="$suite $(echo "$packages" | cksum) $(cksum <"$0")"
if [ "$(cat "$dir/stamp" 2>/dev/null)" = "$stamp" ] && [ -d "$dir/root/usr" ]; then
    rm -f "$dir/why"
    exit 0
fi

# test.sh makes the system itself and then runs the suite, whose fixture runs
# this again: after a failure there, the fixture says the same line again
# instead of trying once more (which, inside the suite's sandbox, would only
# fail for another reason, over the first one's log).
if [ -n "${ORVALEN_DESKTOP_SYSTEM_TRIED:-}" ] && [ -s "$dir/failed" ]; then
    cat "$dir/failed" >&2
    exit 1
fi
rm -rf "$dir/root" "$dir/root.partial" "$dir/stamp" "$dir/why" "$dir/mmdebstrap.status" "$dir/failed"
for command in mmdebstrap tar; do
    command -v "$command" >/dev/null 2>&1 ||
        cannot "$command is missing (scripts/install-deps.sh test installs it)"
done
# Before anything is downloaded: is there room, and can the mirror be reached?
# The system takes some 1.4 GiB once made (Debian 12; a little more on later
# releases), and mmdebstrap makes it in TMPDIR first, with the packages it
# downloads, while it is unpacked here: each place needs this much, twice
# where both are one file system.
room_mib=2048
temp=${TMPDIR:-/tmp}
# The room left in the file system that holds a folder, in MiB.
free_mib() { df -Pk "$1" 2>/dev/null | awk 'NR == 2 { print int($4 / 1024) }'; }
need=$room_mib
[ "$(stat -c %d "$dir")" != "$(stat -c %d "$temp")" ] || need=$((2 * room_mib))
for place in "$dir" "$temp"; do
    have=$(free_mib "$place")
    if [ -n "$have" ] && [ "$have" -lt "$need" ]; then
        hint="make room there"
        [ "$place" = "$dir" ] || hint="make room there, or set TMPDIR to a folder that has it"
        cannot "$place has $have MiB free, and making the private desktop system needs some $need MiB there; $hint, then run this again"
    fi
done

mirror=$("$root/scripts/debian-mirror.sh")
# apt's own downloader, with apt's proxies, and a bound on the wait.
if [ -x /usr/lib/apt/apt-helper ]; then
    probe=$(mktemp -d)
    chmod 0777 "$probe"
    reached=yes
    timeout 60 /usr/lib/apt/apt-helper -o Acquire::Retries=0 download-file "$mirror/dists/$suite/Release" \
        "$probe/Release" >/dev/null 2>&1 || reached=no
    rm -rf "$probe"
    [ "$reached" = yes ] || cannot "the Debian mirror $mirror, which it is downloaded from, cannot be reached"
fi

echo "make-desktop-system: making a Debian $suite with the desktops from $mirror in $dir/root (once)" >&2
mkdir "$dir/root.partial"
log="$dir/mmdebstrap.log"
# Straight from mmdebstrap's tarball on standard output into the folder; the
# device nodes are left out, as bubblewrap gives the system this one's /dev.
# The status file is written before, and removed once mmdebstrap has
# succeeded, so that a full disk cannot hide a failure by refusing the write.
echo mmdebstrap >"$dir/mmdebstrap.status"
untarred=yes
# shellcheck disable=SC2086,SC2090 # one word per package; apt's quotes are its own
{
    mmdebstrap --variant=apt --aptopt='APT::Install-Recommends "false"' ${aptopts:+--aptopt="$aptopts"} \
        --include="$(echo $packages | tr ' ' ',')" "$suite" - "$mirror" 2>"$log" &&
        rm -f "$dir/mmdebstrap.status"
} | tar -C "$dir/root.partial" -x --no-same-owner --exclude='./dev/*' 2>>"$log" || untarred=no
if [ -e "$dir/mmdebstrap.status" ] || [ "$untarred" = no ]; then
    rm -rf "$dir/mmdebstrap.status" "$dir/root.partial"
    # Out of room, where the log says so, or where a place is full still (a
    # full disk takes the log's own last lines too). Which place it was, the
    # log does not say, and mmdebstrap has emptied its own by now.
    full=no
    grep -q 'No space left on device' "$log" 2>/dev/null && full=yes
    for place in "$dir" "$temp"; do
        have=$(free_mib "$place")
        [ -z "$have" ] || [ "$have" -ge 64 ] || full=yes
    done
    if [ "$full" = yes ]; then
        line="make-desktop-system: the room ran out while the private desktop system was made (No space left on device, in $dir or in $temp); it needs some $need MiB free in each; make room, then run this again (its whole log: $log)"
    else
        tail -n 15 "$log" >&2
        line="make-desktop-system: mmdebstrap could not make the system (its whole log: $log)"
    fi
    echo "$line" >&2
    echo "$line" >"$dir/failed" 2>/dev/null || true
    exit 1
fi
mv "$dir/root.partial" "$dir/root"
rm -f "$log"
echo "$stamp" >"$dir/stamp"
echo "make-desktop-system: made $dir/root, $(du -sm "$dir/root" | cut -f1) MiB" >&2
