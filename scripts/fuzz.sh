#!/bin/sh
# Fuzzes the argument conversion with libFuzzer for a bounded time:
# scripts/fuzz.sh [SECONDS] (30 by default). Builds the target with the
# sanitize preset, starts from the committed seeds in tests/fuzz/corpus, and
# keeps what it finds in a scratch folder, not the repo.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}

"$root/scripts/install-deps.sh" build test check
cd "$root"
"$root/scripts/renew-build-dir.sh" "$root/build-sanitize"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target coordinates_fuzz --parallel 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build-sanitize/tests/fuzz/coordinates_fuzz -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$root/build-sanitize/" "$scratch" tests/fuzz/corpus
