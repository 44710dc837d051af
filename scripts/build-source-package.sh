#!/bin/sh
# Builds Orvalen's Debian source package, and the binary package from it, as
# Debian's build daemons do: scripts/build-source-package.sh [--autopkgtest]
# [--piuparts] [--reprotest]. Into build-deb/:
#  - orvalen_VERSION.orig.tar.gz, the release tarball of the last commit
#    (git archive, which writes the commit's time into it);
#  - the source package, that tarball with packaging/debian as its debian/;
#  - the binary package, built from it by sbuild in a fresh chroot made from
#    a tarball of Debian's buildd set (mmdebstrap, kept in build/sbuild/),
#    with no network, Debian's build flags and the suite on the chroot's own
#    X servers and desktops. Where sbuild cannot run (no subordinate ids for
#    this user, say, or run as root), one line says so, and it is built as
#    before: dpkg-buildpackage on this system, with no network (a network
#    namespace of its own, through bubblewrap);
#  - lintian's verdict on both, which must be clean with -E, --pedantic and -I.
# With --piuparts, piuparts then installs, removes and purges the package in
# a fresh system (as root, through sudo). With --autopkgtest, the package's
# own tests then run on the installed package: autopkgtest installs it, with
# what the tests need, in a fresh system from sbuild's chroot tarball; where
# sbuild cannot run, on this system (as root, through sudo), so it is then
# meant for a throwaway system, as CI's.
# With --reprotest, Debian's reprotest then builds the source package twice
# more, without the suite, varying what a build must not depend on, and
# must find the two builds' packages the same.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
autopkgtest=no
piuparts=no
reprotest=no
for option in "$@"; do
    case $option in
    --autopkgtest) autopkgtest=yes ;;
    --piuparts) piuparts=yes ;;
    --reprotest) reprotest=yes ;;
    *) echo "usage: scripts/build-source-package.sh [--autopkgtest] [--piuparts] [--reprotest]" >&2; exit 2 ;;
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

# shellcheck disable=SC1091 # the system's own
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
arch=$(dpkg --print-architecture)
mirror=$("$root/scripts/debian-mirror.sh")
as_root=""
[ "$(id -u)" -eq 0 ] || as_root=sudo

# Why sbuild cannot build here, in a few words; nothing when it can. Its
# chroot is an unshared user namespace, which needs this user's subordinate
# ids (/etc/subuid and /etc/subgid, which adduser gives every new user).
why_no_sbuild() {
    user=$(id -un)
    if [ "$(id -u)" -eq 0 ]; then
        echo "this is root, and its unshare mode runs as an ordinary user"
    elif ! command -v sbuild >/dev/null 2>&1; then
        echo "sbuild is not installed"
    elif [ -z "$suite" ]; then
        echo "this system names no Debian release"
    elif ! grep -qs "^\($user\|$(id -u)\):" /etc/subuid || ! grep -qs "^\($user\|$(id -g)\):" /etc/subgid; then
        echo "$user has no subordinate ids in /etc/subuid and /etc/subgid"
    elif ! unshare --user --map-root-user true 2>/dev/null; then
        echo "this system lets no user make a user namespace"
    fi
}

# The build with sbuild, as a build daemon builds: the source package, then a
# fresh chroot from the tarball, the build dependencies installed from the
# archive, the build with no network. sbuild reads no ~/.sbuildrc here, and
# keeps no log or tarball under $HOME: its settings, its chroot and its
# output are in the build folders. The build gets the caller's zone, which
# tzdata, a build dependency, gives meaning to; sbuild sets the locale to
# C.UTF-8, as on a build daemon.
build_with_sbuild() {
    chroots="$root/build/sbuild"
    tarball="$chroots/$suite-$arch.tar"
    mkdir -p "$chroots"
    if [ ! -f "$tarball" ]; then
        echo "build-source-package: making sbuild's $suite chroot from $mirror in $tarball (once)" >&2
        rm -f "$tarball.part"
        mmdebstrap --quiet --variant=buildd --mode=unshare --format=tar "$suite" "$tarball.part" "$mirror"
        mv "$tarball.part" "$tarball"
    fi
    (cd "$out" && dpkg-source -b "orvalen-$upstream")
    cat >"$out/sbuild.conf" <<'SBUILD'
use Dpkg::BuildInfo;
$environment_filter = [(map { "^$_\$" } Dpkg::BuildInfo::get_build_env_allowed()), '^TZ$'];
1;
SBUILD
    echo "build-source-package: building orvalen $version with sbuild, in a $suite chroot with no network" >&2
    # The changes name the changelog's distribution, which --dist gives
    # them; the chroot is named by its path.
    distribution=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Distribution)
    (cd "$out" && SBUILD_CONFIG="$out/sbuild.conf" sbuild --chroot-mode=unshare --chroot="$tarball" \
        --dist="$distribution" --arch="$arch" --source --nolog --jobs=2 --build-dir="$out" \
        --no-run-lintian --no-run-piuparts --no-run-autopkgtest "orvalen_$version.dsc")
}

# The build as before: dpkg-buildpackage on this system, in a namespace with
# only its own loopback. Its user namespace shows root's files as nobody's,
# and the X socket folder must be root's or the user's (wlroots' XWayland
# refuses any other), so the build gets one of its own, as a build chroot has.
build_here() {
    sandbox="bwrap --unshare-net --dev-bind / / --perms 1777 --tmpfs /tmp/.X11-unix --"
    if ! $sandbox true 2>/dev/null; then
        echo "build-source-package: bubblewrap cannot make a network namespace here, which the build runs in" >&2
        exit 1
    fi
    echo "build-source-package: building orvalen $version in $source, with no network" >&2
    (cd "$source" && $sandbox dpkg-buildpackage -us -uc)
}

why=$(why_no_sbuild)
if [ -z "$why" ]; then
    build_with_sbuild
else
    echo "build-source-package: sbuild cannot build here, as $why; building with dpkg-buildpackage on this system" >&2
    build_here
fi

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
TMPDIR=$lintian_tmp lintian -E --pedantic -I --fail-on error,warning,info,pedantic $suppress "$changes" || status=$?
rm -rf "$lintian_tmp"
[ "$status" -eq 0 ] || exit "$status"
echo "build-source-package: lintian -E --pedantic -I finds nothing in $(basename "$changes")" >&2

# The .deb as Debian's piuparts tries it: installed into a fresh system of
# this release, with its dependencies from the archive, then removed and
# purged, leaving nothing behind.
if [ "$piuparts" = yes ]; then
    $as_root piuparts --distribution="$suite" --mirror="$mirror main" "./orvalen_${version}_$arch.deb"
fi

# The autopkgtests, in a fresh system unpacked from sbuild's chroot tarball
# in an unshared user namespace, where this system stays as it was; where
# sbuild cannot run, on this system itself, as root.
if [ "$autopkgtest" = yes ]; then
    if [ -z "$why" ]; then
        # autopkgtest's unshare runner hands the tarball's path to a shell
        # unquoted, and the unpacked system's among its capabilities, which
        # are split at spaces (autopkgtest 5.28 then copies the tests into
        # the first word of the path). So both go through links whose paths
        # have no space: /tmp's, not TMPDIR's, which might have one.
        link_dir=$(mktemp -d /tmp/orvalen-autopkgtest.XXXXXX)
        trap 'rm -rf "$link_dir"' EXIT
        ln -s "$tarball" "$link_dir/chroot.tar"
        ln -s "$out" "$link_dir/out"
        # The tarball holds no package lists: --apt-upgrade fetches them.
        autopkgtest --apt-upgrade ./orvalen_"${version}"_*.deb "./orvalen_$version.dsc" -- \
            unshare --tarball "$link_dir/chroot.tar" --unpack-dir "$link_dir/out/autopkgtest-root"
    else
        $as_root autopkgtest ./orvalen_"${version}"_*.deb "./orvalen_$version.dsc" -- null
    fi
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
