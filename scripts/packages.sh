# Reads cmake/packages.txt, the one list of packages; sourced, with $root set
# to the clone. Prints the packages of GROUP on SYSTEM for RELEASE (a Debian
# codename; on other systems, or where it is unknown, only the rows for
# every release count), one per line:
#   packages GROUP SYSTEM [RELEASE]
# shellcheck shell=sh disable=SC2154 # root is the caller's
packages() {
    awk -v group="$1" -v os="$2" -v release="${3:-}" '
        /^#/ || NF < 4 || $1 != group || $2 != os { next }
        {
            releases = $3
            but = sub(/^!/, "", releases)
            listed = releases == "*"
            count = split(releases, names, ",")
            for (i = 1; i <= count; i++)
                if (names[i] == release)
                    listed = 1
            if (releases != "*" && release == "")
                next
            if (but)
                listed = !listed
            if (listed)
                for (i = 4; i <= NF; i++)
                    print $i
        }' "$root/cmake/packages.txt"
}
