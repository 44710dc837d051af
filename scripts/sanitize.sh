#!/bin/sh
# The suite under AddressSanitizer and UndefinedBehaviorSanitizer: the
# sanitize preset (clang++, into build-sanitize/). Any finding fails it. The
# preset leaves out the groups that add no sanitized run: the windows group
# runs the MinGW-built orvalen.exe, the same file as in the plain suite; the
# docs group reads files; the package group checks what is installed and
# packed, and its two runs of the program (the usage line, one window) are
# runs that the command-line and window cases make too.
exec "$(dirname "$0")/test.sh" sanitize
