#!/bin/sh
# Builds Orvalen with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
# into build-sanitize/) and runs the whole suite there. Any finding fails it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALEN_SANITIZE=ON -DORVALEN_FUZZ=ON -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
cmake --build "$root/build-sanitize" --parallel "$jobs"
cd "$root/build-sanitize"
UBSAN_OPTIONS=print_stacktrace=1 exec ctest --output-on-failure --parallel "$jobs"
