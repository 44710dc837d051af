#!/bin/sh
# Checks that the Debian package is the same bytes whoever builds it, and
# from whichever form of the source: tests/deb_reproducible.sh SOURCE_DIR
# SCRATCH_DIR CXX. Each copy of the source, in folders of different names, is
# built with the compiler CXX and packaged, at umask 0002 (a Debian 13
# login's) or 0022, with no SOURCE_DATE_EPOCH; the .deb files must be
# identical, with folders 0755 and no time in them but the source's date.
#  - From a git clone (SOURCE_DIR is the top of its work tree): a clone of its
#    last commit; that commit's release tarball (git archive); and the same
#    tarball unpacked inside a packaging repository of its own, whose commit
#    is of another date. The date is the commit's.
#  - From an unpacked release tarball: two copies of it, leaving out build
#    folders. The date is the one that git archive wrote into it.
# Then a SOURCE_DATE_EPOCH that the packager sets must be every entry's time.
# The builds take the project's own flags: a packager's CFLAGS and the like
# (dpkg-buildpackage's, say) map only their own build folder's path away.
# Ends with status 77 (a skip) where the source has no date at all.
set -eu
# The builds run in the caller's zone and locale, which must not change the
# bytes; only reading the listings is pinned, below.
src=$(cd "$1" && pwd -P)
scratch=$2
cxx=$3

rm -rf "$scratch"
mkdir -p "$scratch"

# Builds the source in folder and packages it there, at umask mask.
package() {
    (
        umask "$2"
        unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
        cmake -S "$scratch/$1" -B "$scratch/$1/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
        cmake --build "$scratch/$1/build" --parallel 1 >/dev/null
        cd "$scratch/$1/build" && env -u SOURCE_DATE_EPOCH cpack -G DEB >/dev/null
    )
}

top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$src" ] && git -C "$src" rev-parse --verify -q HEAD >/dev/null; then
    date=$(git -C "$src" log -1 --format=%ct)
    (umask 0002 && git clone -q --no-hardlinks "$src" "$scratch/clone")
    git -C "$src" archive --format=tar --prefix=tarball/ HEAD >"$scratch/release.tar"
    (umask 0022 && tar -C "$scratch" -xf "$scratch/release.tar" && mv "$scratch/tarball" "$scratch/from a tarball")
    # A packaging repository, with the tarball unpacked in it as upstream/.
    mkdir "$scratch/packaging"
    (
        umask 0022
        cd "$scratch/packaging"
        git init -q
        tar -xf "$scratch/release.tar" && mv tarball upstream
        git add upstream
        GIT_AUTHOR_DATE="2001-02-03T04:05:06Z" GIT_COMMITTER_DATE="2001-02-03T04:05:06Z" \
            git -c user.name=packager -c user.email=packager@orvalen.invalid commit -q -m "Import upstream"
    )
    builds="clone:0002 from?a?tarball:0022 packaging/upstream:0022"
else
    date=$(grep -E '^[0-9]+$' "$src/cmake/source-date" || true)
    if [ -z "$date" ]; then
        echo "deb_reproducible: $src is neither the top of a git clone nor a release tarball, so it has no date"
        exit 77
    fi
    # Copies the source, without its build folders, into folder.
    copy() {
        (umask "$2" && mkdir "$scratch/$1" &&
            tar -C "$src" --exclude='./build*' --exclude='./obj-*' --exclude='./debian' -cf - . | tar -C "$scratch/$1" -xf -)
    }
    copy copy 0002
    copy "second copy" 0022
    builds="copy:0002 second?copy:0022"
fi
debs=""
for build in $builds; do
    folder=$(echo "${build%:*}" | tr '?' ' ')
    package "$folder" "${build#*:}"
    debs="$debs$(echo "$scratch/$folder"/build/*.deb)
"
done

# A package's listing as dpkg-deb gives it, read in UTC and in the C locale:
# it prints each entry's time in the local zone, which the checks below
# compare with the source's date.
contents() {
    TZ=UTC0 LC_ALL=C dpkg-deb -c "$1"
}

first=$(printf '%s' "$debs" | head -n 1)
printf '%s' "$debs" | while IFS= read -r deb; do
    if ! cmp -s "$first" "$deb"; then
        echo "deb_reproducible: $deb differs from $first; their contents:"
        contents "$first" >"$scratch/first.list"
        contents "$deb" >"$scratch/other.list"
        diff "$scratch/first.list" "$scratch/other.list" || true
        ar tv "$first"
        ar tv "$deb"
        exit 1
    fi
done
# Identical could still mean identically wrong: the folders must be 0755, and
# every entry's time the source's.
if contents "$first" | grep -v '^-' | grep -v '^drwxr-xr-x '; then
    echo "deb_reproducible: the package's folders above are not 0755"
    exit 1
fi
# Fails, listing them, when entries of deb carry another time than seconds.
expect_time() {
    day=$(LC_ALL=C date -u -d "@$2" '+%Y-%m-%d %H:%M')
    if contents "$1" | awk -v day="$day" '$4 " " $5 != day' | grep .; then
        echo "deb_reproducible: the entries above do not carry $3, $day"
        exit 1
    fi
}
expect_time "$first" "$date" "the source's date"
# The packager's date wins over the source's.
(cd "$(dirname "$first")" && SOURCE_DATE_EPOCH=86400 cpack -G DEB >/dev/null)
expect_time "$first" 86400 "the packager's SOURCE_DATE_EPOCH"
echo "deb_reproducible: $(printf '%s' "$debs" | wc -l) builds gave $(basename "$first"), the same $(wc -c <"$first") bytes"
rm -rf "$scratch"
