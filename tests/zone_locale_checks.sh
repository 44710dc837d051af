#!/bin/sh
# Runs what reads other programs' text or compares times where the user
# lives, not in CI's UTC and C locale:
#   tests/zone_locale_checks.sh cases      the cases below through
#                                          scripts/test.sh, once in each setting;
#   tests/zone_locale_checks.sh run CMD... CMD in the zone and locale that a
#                                          packager's build is tried in.
# The settings, each of them a trap that CI's own does not set:
#  - TZ=GMT+12, twelve hours behind UTC (POSIX's sign is the other way round),
#    where a time printed in local time falls on another day; reprotest's
#    first build runs there;
#  - TZ=Asia/Kathmandu, +05:45, where it is off by more than whole hours;
#  - LC_ALL=tr_TR.UTF-8, whose collation leaves i out of [a-z] and whose
#    case rules map i to a dotted capital;
#  - LC_ALL=de_DE.UTF-8, whose numbers have a decimal comma, and where
#    programs with German translations speak German.
# The cases, and why those:
#  - docs_check reads cmake's and ctest's listings with sed's classes;
#  - deb_reproducible compares the times in dpkg-deb's listing with the
#    source's date;
#  - the package cases (cpack_deb, DebianPackage, Install, ManPage) read
#    dpkg's fields, lintian's verdict and man's page;
#  - the lenient-text window rows run the program, which reads its numbers
#    with a dot whatever the locale, and look at the triangle it draws.
# The locales are made where the system has none (tests/support/locales.sh).
# Before each run, the setting itself is checked to be in force, so that a
# missing zone or locale cannot pass for one that holds.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tests/zone_locale_checks.sh cases | run COMMAND [ARG...]"
zones="GMT+12 Asia/Kathmandu"
locales="tr_TR.UTF-8 de_DE.UTF-8"
# ctest's names of value-parameterised cases go on with their parameters
# after a space.
cases='^(docs_check|deb_reproducible|cpack_deb|DebianPackage\..*|Install\..*|ManPage\..*|Corners/TriangleWindow\..*/LenientTextOn(llvmpipe|softpipe)( .*)?)$'

# Fails the check with a message.
fail() {
    echo "zone_locale_checks: $*" >&2
    exit 1
}

# The packager's build: the zone off by a quarter of an hour, and the locale
# with a decimal comma, as the builder passes them on.
build_zone=Asia/Kathmandu
build_locale=de_DE.UTF-8

# Fails with the usage line where the words are off.
usage_error() {
    echo "$usage" >&2
    exit 2
}
case ${1:-} in
cases) [ $# -eq 1 ] || usage_error ;;
run) [ $# -gt 1 ] || usage_error ;;
*) usage_error ;;
esac

"$root/scripts/install-deps.sh" locales
# The locales are kept in build/, which test.sh would empty after a move of
# the clone, taking them with it: that comes first.
"$root/scripts/renew-build-dir.sh" "$root/build"
# shellcheck disable=SC2086 # one word per locale
locpath=$(sh "$root/tests/support/locales.sh" "$root/build/locales" $locales)
if [ -n "$locpath" ]; then
    LOCPATH=$locpath
    export LOCPATH
fi

# Checks that the setting is in force: the zone's offset, or the locale's
# own traits, as a program sees them.
check_setting() {
    case $1 in
    TZ=*)
        # 2026-01-01, when neither zone keeps a summer time.
        offset=$(env "$1" date -d @1767225600 +%z)
        case $1 in
        TZ=GMT+12) want=-1200 ;;
        TZ=Asia/Kathmandu) want=+0545 ;;
        esac
        [ "$offset" = "$want" ] || fail "$1 gives the offset $offset, not $want (is tzdata installed?)"
        ;;
    LC_ALL=tr_TR.UTF-8)
        [ "$(printf 'i\n' | env "$1" grep -c '[a-z]' || true)" = 0 ] ||
            fail "$1 is not in force: [a-z] still matches i"
        ;;
    LC_ALL=de_DE.UTF-8)
        point=$(env "$1" locale decimal_point 2>/dev/null || true)
        [ "$point" = "," ] || fail "$1 is not in force: its decimal point is \"$point\", not \",\""
        ;;
    esac
}

# Runs the command in one setting, once it is checked to be in force.
in_setting() {
    check_setting "$1"
    setting=$1
    shift
    env "$setting" "$@"
}

case ${1:-} in
cases)
    for setting in $(for zone in $zones; do echo "TZ=$zone"; done) $(for name in $locales; do echo "LC_ALL=$name"; done); do
        echo "zone_locale_checks: the cases at $setting" >&2
        in_setting "$setting" "$root/scripts/test.sh" release -R "$cases" ||
            fail "the cases failed at $setting"
    done
    echo "zone_locale_checks: the cases passed in every zone and locale ($zones, $locales)" >&2
    ;;
run)
    shift
    check_setting "TZ=$build_zone"
    echo "zone_locale_checks: $* at TZ=$build_zone and LC_ALL=$build_locale" >&2
    in_setting "LC_ALL=$build_locale" env "TZ=$build_zone" "$@"
    ;;
esac
