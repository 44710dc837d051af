# Reads cmake/releases.txt, the Debian releases that the project builds and
# tests on; sourced, with $root set to the clone.
# release_codenames: every codename, oldest first, one a line.
# release_of CODENAME: its number ("12", or "testing"); nothing where it is
# no row.
# shellcheck shell=sh disable=SC2154 # root is the caller's
release_codenames() {
    awk '!/^#/ && NF { print $1 }' "$root/cmake/releases.txt"
}

release_of() {
    awk -v codename="$1" '!/^#/ && $1 == codename { print $2 }' "$root/cmake/releases.txt"
}
