#!/bin/sh
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer: the
# sanitize preset (clang++, into build-sanitize/). Any finding fails it.
exec "$(dirname "$0")/test.sh" sanitize
