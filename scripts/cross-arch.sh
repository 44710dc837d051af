# The rows of cmake/architectures.txt, for the scripts that source this with
# root set to the clone.
# cross_arches: every architecture's name, one a line. cross_row ARCH: sets
# triplet, multiarch, qemu, loader, endian, bits, lld, since, cases and flags
# from ARCH's row, or returns 1 where there is none.
# shellcheck shell=sh disable=SC2154 # root is the caller's
cross_table="$root/cmake/architectures.txt"

# shellcheck disable=SC2034 # the variables are the callers'
cross_row() {
    # The columns by their names in the table's header line ("# arch
    # triplet ..."), in this order, then flags, the rest of the row.
    row=$(awk -v arch="$1" '
        /^# arch / { for (i = 2; i <= NF; i++) column[$i] = i - 1; next }
        /^#/ || $1 != arch { next }
        {
            count = split("triplet multiarch qemu loader endian bits lld since cases", names, " ")
            for (i = 1; i <= count; i++)
                printf "%s ", $(column[names[i]])
            for (i = column["flags"]; i <= NF; i++)
                printf "%s ", $i
            print ""
            exit
        }' "$cross_table")
    [ -n "$row" ] || return 1
    # shellcheck disable=SC2086 # the row is split into its fields on purpose
    set -- $row
    triplet=$1 multiarch=$2 qemu=$3 loader=$4 endian=$5 bits=$6 lld=$7 since=$8 cases=$9
    shift 9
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
