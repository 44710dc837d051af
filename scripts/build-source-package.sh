#!/bin/sh
# Builds Orvalen's Debian source package, and the binary package from it, as
# a distribution's build daemon would: scripts/build-source-package.sh
# [--autopkgtest]. Into build-deb/:
#  - orvalen_VERSION.orig.tar.gz, the release tarball of the last commit
#    (git archive, which writes the commit's time into it);
#  - the source package, that tarball with packaging/debian as its debian/,
#    and the binary package, both built by dpkg-buildpackage with no network
#    (a network namespace of its own, through bubblewrap), with Debian's
#    build flags and the suite on this system's own X servers and desktops;
#  - lintian's verdict on both, which must be clean with --pedantic and -I.
# With --autopkgtest, the package's own test then runs on the installed
# package: autopkgtest installs it, with what the test needs, on this system
# (as root, through sudo), so it is meant for a throwaway system, as CI's.
# With --reprotest, Debian's reprotest then builds the source package twice
# more, without the suite, varying what a build must not depend on, and
# must find the two builds' packages the same.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
autopkgtest=no
reprotest=no
for option in "$@"; do
    case $option in
    --autopkgtest) autopkgtest=yes ;;
    --reprotest) reprotest=yes ;;
    *) echo "usage: scripts/build-source-package.sh [--autopkgtest] [--reprotest]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh" deb
[ "$reprotest" = no ] || "$root/scripts/install-deps.sh" reprotest
if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null; then
    echo "build-source-package: $root is not a git clone, which the release tarball is made from" >&2
    exit 1
fi
version=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
upstream=${version%-*}
out="$root/build-deb"
rm -rf "$out"
mkdir -p "$out"
git -C "$root" archive --format=tar --prefix="orvalen-$upstream/" HEAD | gzip -n -9 >"$out/orvalen_$upstream.orig.tar.gz"
tar -C "$out" -xzf "$out/orvalen_$upstream.orig.tar.gz"
source="$out/orvalen-$upstream"
cp -R "$root/packaging/debian" "$source/debian"

# No network for the build: a namespace with only its own loopback. Its user
# namespace shows root's files as nobody's, and the X socket folder must be
# root's or the user's (wlroots' XWayland refuses any other), so the build
# gets one of its own, as a build chroot has.
sandbox="bwrap --unshare-net --dev-bind / / --perms 1777 --tmpfs /tmp/.X11-unix --"
if ! $sandbox true 2>/dev/null; then
    echo "build-source-package: bubblewrap cannot make a network namespace here, which the build runs in" >&2
    exit 1
fi
echo "build-source-package: building orvalen $version in $source, with no network" >&2
(cd "$source" && $sandbox dpkg-buildpackage -us -uc)

# lintian and autopkgtest are given the files by name, from the folder that
# holds them: lintian misreads a path with a non-ASCII letter in it (it
# encodes it twice, and finds nothing).
cd "$out"
changes=$(echo orvalen_"${version}"_*.changes)
# The package follows the Debian policy that its Standards-Version names,
# the one Debian 13's lintian knows as current; Debian 12's lintian knows
# policy only up to 4.6.2, and would call it newer than any there is.
suppress=""
standards=$(sed -n 's/^Standards-Version: *//p' "$source/debian/control")
if ! grep -q "\"version\" *: *\"$standards\(\.0\)*\"" /usr/share/lintian/data/debian-policy/releases.json; then
    echo "build-source-package: this lintian does not know Debian policy $standards yet, so it is not told to judge its date" >&2
    suppress="--suppress-tags newer-standards-version"
fi
# lintian leaves its cache files (mldbm-elf-*) in TMPDIR: a folder of its own
# here, removed afterwards, keeps them from being left behind.
lintian_tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvalen-lintian.XXXXXX")
status=0
# shellcheck disable=SC2086 # no word, or two
TMPDIR=$lintian_tmp lintian --pedantic -I --fail-on error,warning,info,pedantic $suppress "$changes" || status=$?
rm -rf "$lintian_tmp"
[ "$status" -eq 0 ] || exit "$status"
echo "build-source-package: lintian --pedantic -I finds nothing in $(basename "$changes")" >&2

if [ "$autopkgtest" = yes ]; then
    as_root=""
    [ "$(id -u)" -eq 0 ] || as_root=sudo
    $as_root autopkgtest ./orvalen_"${version}"_*.deb "./orvalen_$version.dsc" -- null
fi

if [ "$reprotest" = yes ]; then
    # Every variation but two: the user and group, and the host and domain
    # name, need root or sudo rules of their own for reprotest. The order of
    # files needs FUSE, for disorderfs, which a container may not have.
    variations="+all,-user_group,-domain_host"
    echo "build-source-package: reprotest varies neither the user and group nor the host and domain name, which need root" >&2
    mkdir "$out/fuse-source" "$out/fuse-mount"
    if disorderfs "$out/fuse-source" "$out/fuse-mount" >"$out/fuse.log" 2>&1; then
        fusermount -u "$out/fuse-mount"
    else
        echo "build-source-package: reprotest does not vary the order of files: disorderfs cannot mount here ($(tail -n 1 "$out/fuse.log"))" >&2
        variations="$variations,-fileordering"
    fi
    rm -f "$out/fuse.log"
    rmdir "$out/fuse-source" "$out/fuse-mount"
    # Each build chooses its own zone and locale: the caller's are not
    # passed on, nor a LOCPATH that would hide the system's locales. The
    # suite is left out, as its waits do not belong under faketime.
    env -u TZ -u LC_ALL -u LOCPATH reprotest --variations="$variations" --no-diffoscope \
        --auto-preset-expr '_.str_replace.build_command("dpkg-buildpackage", "DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -Pnocheck")' \
        "./orvalen_$version.dsc" -- null
fi
