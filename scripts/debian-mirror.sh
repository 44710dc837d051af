#!/bin/sh
# Prints the Debian mirror that this machine's apt sources name for the main
# archive (not security), in either form apt reads: deb822 stanzas in
# /etc/apt/sources.list.d/*.sources, or one-line entries in /etc/apt/sources.list
# (all a debootstrapped Debian has). Falls back to deb.debian.org.
set -eu

mirror=""
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    # A stanza is a run of lines up to a blank one; take the URI of the first that
    # lists a plain release suite (bookworm, not bookworm-security).
    mirror=$(awk '
        /^[[:space:]]*$/ { if (uri != "" && plain) { print uri; exit } uri = ""; plain = 0; next }
        tolower($1) == "uris:" { uri = $2 }
        tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i !~ /-/) plain = 1 }
        END { if (uri != "" && plain) print uri }
    ' "$sources" | head -n 1)
    [ -z "$mirror" ] || break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    # deb [options] URI SUITE COMPONENT...
    mirror=$(awk '
        $1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            if ($(i + 1) !~ /-/) { print $i; exit }
        }
    ' /etc/apt/sources.list)
fi
printf '%s\n' "${mirror:-http://deb.debian.org/debian}"
