#!/bin/sh
# Fuzzes the argument conversion with libFuzzer for a bounded time:
# scripts/fuzz.sh [SECONDS] (30 by default). Starts from the committed seeds in
# tests/fuzz/corpus and keeps what it finds in a scratch folder, not the repo.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALEN_SANITIZE=ON -DORVALEN_FUZZ=ON >/dev/null
cmake --build "$root/build-sanitize" --target coordinates_fuzz --parallel "$(nproc 2>/dev/null || echo 2)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$root/build-sanitize/tests/fuzz/coordinates_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$root/build-sanitize/" "$scratch" "$root/tests/fuzz/corpus"
