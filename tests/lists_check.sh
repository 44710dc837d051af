#!/bin/sh
# Checks that the source package's build dependencies and the one list of
# packages agree: tests/lists_check.sh SOURCE_DIR. Every package that
# packaging/debian/control's Build-Depends names must be one that
# cmake/packages.txt lists for Debian, so that what a distribution's build
# installs and what the project's scripts install cannot drift apart.
# debhelper-compat, debhelper's own marker of its compatibility level, is
# none of the scripts' packages. (Which desktops' packages must be in both is
# DesktopTable's check.) Prints one line per problem and ends with status 1
# when there is any.
set -eu
LC_ALL=C
export LC_ALL
src=$1
listed=$(awk '!/^#/ && NF >= 4 && $2 == "debian" { for (i = 4; i <= NF; i++) { sub(/\/.*/, "", $i); print $i } }' \
    "$src/cmake/packages.txt" | sort -u)
depends=$(awk '/^Build-Depends:/ { field = 1; next } field && /^[^ #]/ { field = 0 }
    field && /^ [a-z0-9]/ { sub(/^ /, ""); sub(/[ ,(].*/, ""); print }' "$src/packaging/debian/control")
[ -n "$depends" ] || { echo "lists: no Build-Depends read from packaging/debian/control"; exit 1; }
problems=0
for package in $depends; do
    [ "$package" != debhelper-compat ] || continue
    if ! printf '%s\n' "$listed" | grep -qxF "$package"; then
        echo "lists: packaging/debian/control's Build-Depends names $package, which cmake/packages.txt does not list for Debian"
        problems=$((problems + 1))
    fi
done
[ "$problems" -eq 0 ] || exit 1
echo "lists: every build dependency of the source package is in cmake/packages.txt"
