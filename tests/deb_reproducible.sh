#!/bin/sh
# Checks that the Debian package is the same bytes whoever builds it:
# tests/deb_reproducible.sh SOURCE_DIR SCRATCH_DIR CXX. Two clones of the source's
# last commit, in two folders of different names, are built with the compiler
# CXX and packaged, one at umask 0002 (a Debian 13 login's) and one at 0022;
# the two .deb files must be identical, with folders 0755 and no time in them
# but the commit's. Ends with status 77 (a skip) where the source is no clone.
set -eu
src=$1
scratch=$2
cxx=$3

if ! git -C "$src" rev-parse --verify -q HEAD >/dev/null; then
    echo "deb_reproducible: $src is not a git clone with a commit, so there is nothing to clone"
    exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"

# Clones the source into folder and makes its package there, at umask mask.
package() {
    (
        umask "$2"
        git clone -q --no-hardlinks "$src" "$scratch/$1"
        cmake -S "$scratch/$1" -B "$scratch/$1/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
        cmake --build "$scratch/$1/build" --parallel 1 >/dev/null
        cd "$scratch/$1/build" && env -u SOURCE_DATE_EPOCH cpack -G DEB >/dev/null
    )
}
package first 0002
package "second one" 0022

first=$(echo "$scratch"/first/build/*.deb)
second=$(echo "$scratch"/"second one"/build/*.deb)
if ! cmp -s "$first" "$second"; then
    echo "deb_reproducible: the two packages differ; their contents:"
    dpkg-deb -c "$first" >"$scratch/first.list"
    dpkg-deb -c "$second" >"$scratch/second.list"
    diff "$scratch/first.list" "$scratch/second.list" || true
    ar tv "$first"
    ar tv "$second"
    exit 1
fi
# Identical could still mean identically wrong: the folders must be 0755.
if dpkg-deb -c "$first" | grep -v '^-' | grep -v '^drwxr-xr-x '; then
    echo "deb_reproducible: the package's folders above are not 0755"
    exit 1
fi
commit_day=$(date -u -d "@$(git -C "$src" log -1 --format=%ct)" +%Y-%m-%d)
if dpkg-deb -c "$first" | awk -v day="$commit_day" '$4 != day' | grep .; then
    echo "deb_reproducible: the entries above do not carry the commit's day, $commit_day"
    exit 1
fi
echo "deb_reproducible: both builds gave $(basename "$first"), the same $(wc -c <"$first") bytes"
rm -rf "$scratch"
