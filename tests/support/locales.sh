#!/bin/sh
# Makes the locales that the zone and locale checks run in, where the system
# has none of its own: tests/support/locales.sh DIR LOCALE..., each LOCALE
# written as glibc names it (tr_TR.UTF-8). It prints the LOCPATH that
# programs then need, or nothing when the system has every one already.
# localedef compiles each from the system's locale sources (Debian's locales
# package) into DIR, which glibc then searches instead of the system's
# folder; that folder stays in the path after DIR, for C.UTF-8. Nothing
# outside DIR changes, and no root is needed.
set -eu
dir=$1
shift

# The name that "locale -a" gives a locale: its encoding in lower case, without
# the hyphen (tr_TR.utf8).
listed_name() {
    language=${1%%.*}
    encoding=$(printf '%s' "${1#*.}" | LC_ALL=C tr -d '-' | LC_ALL=C tr '[:upper:]' '[:lower:]')
    echo "$language.$encoding"
}

known=$(LC_ALL=C locale -a 2>/dev/null || true)
missing=""
for name in "$@"; do
    printf '%s\n' "$known" | grep -qxF "$(listed_name "$name")" || missing="$missing $name"
done
[ -n "$missing" ] || exit 0

mkdir -p "$dir"
for name in $missing; do
    [ -d "$dir/$name" ] && continue
    if [ ! -f "/usr/share/i18n/locales/${name%%.*}" ]; then
        echo "locales: $name is not installed, and its source is missing (scripts/install-deps.sh locales installs it)" >&2
        exit 1
    fi
    # A half-made locale is never left to be taken for a whole one.
    rm -rf "$dir/$name.partial"
    LC_ALL=C localedef -i "${name%%.*}" -f "${name#*.}" "$dir/$name.partial" >&2
    mv "$dir/$name.partial" "$dir/$name"
done
echo "$dir:/usr/lib/locale"
