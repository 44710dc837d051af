# The rows of cmake/architectures.txt, for the scripts that source this with
# root set to the clone.
# cross_arches: every architecture's name, one a line. cross_row ARCH: sets
# triplet, multiarch, qemu, loader, endian, bits, lld, since, cases and flags
# from ARCH's row, or returns 1 where there is none.
# shellcheck shell=sh disable=SC2154 # root is the caller's
cross_table="$root/cmake/architectures.txt"

# shellcheck disable=SC2034 # the variables are the callers'
cross_row() {
    row=$(awk -v arch="$1" '$1 == arch { print; exit }' "$cross_table")
    [ -n "$row" ] || return 1
    # shellcheck disable=SC2086 # the row is split into its fields on purpose
    set -- $row
    triplet=$2 multiarch=$3 qemu=$4 loader=$5 endian=$6 bits=$7 lld=$8 since=$9 cases=${10}
    shift 10
    flags="$*"
}

cross_arches() {
    awk '!/^#/ && NF { print $1 }' "$cross_table"
}

# The Debian release number of a suite's codename, which the table's since
# column compares with; testing counts as the release after the last.
release_number() {
    awk -v codename="$1" '!/^#/ && $2 ~ /^[0-9]+$/ { last = $2 } !/^#/ && $1 == codename && $2 != "testing" { print $2; found = 1 }
        END { if (!found) print last + 1 }' "$root/cmake/releases.txt"
}
