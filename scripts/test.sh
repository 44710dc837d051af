#!/bin/sh
# Builds Orvalen with its tests and runs the whole suite:
# scripts/test.sh [PRESET], with the release preset (into build/) by default.
# With the arm64 preset, it first makes the arm64 root (scripts/make-arm64-root.sh,
# this system's Debian release), and the suite runs under qemu, the Windows
# cases and the long runs (a hundred starts, random arguments, the soak) left
# out, since each start under the emulator takes seconds. Set ORVALEN_WERROR=ON
# to make compiler warnings fail the build, as CI does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
# Two jobs at a time, whatever the machine: every window test keeps a program
# drawing flat out, so more would only slow each other down.
jobs=2

"$root/scripts/install-deps.sh" build test
if [ "$preset" = sanitize ]; then
    "$root/scripts/install-deps.sh" check
fi
if [ "$preset" = arm64 ]; then
    "$root/scripts/install-deps.sh" arm64
    "$root/scripts/make-arm64-root.sh" "$root/build-arm64/system"
fi
cd "$root"
# The tests on, also where scripts/run.sh configured the folder without them.
cmake --preset "$preset" -DBUILD_TESTING=ON -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
cmake --build --preset "$preset" --parallel "$jobs"
# Each window test starts its own X server or compositor, so they can run side by side.
case $preset in
release) build=build ;;
*) build=build-$preset ;;
esac
results="$root/$build/Testing/results.xml"
status=0
ctest --preset "$preset" --parallel "$jobs" --output-junit "$results" || status=$?

# ctest lists the cases it skipped without their reasons: each one here with
# the first line of its reason, from the run's JUnit results (a GoogleTest
# case gives it on the line after its "Skipped", a script as its first line).
[ -f "$results" ] && awk '
    function text(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
        gsub(/&amp;/, "\\&", s)
        return s
    }
    /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
                   skipped = / status="notrun"/; reason = ""; next_is_reason = 0; first = "" }
    skipped && /<system-out>/ { line = $0; sub(/.*<system-out>/, "", line); first = line; out = 1 }
    skipped && out && next_is_reason && reason == "" { reason = $0 }
    skipped && out && /: Skipped$/ { next_is_reason = 1 }
    skipped && /<\/system-out>/ { out = 0 }
    skipped && /<\/testcase>/ {
        why = reason != "" ? reason : first
        sub(/<\/system-out>.*/, "", why)
        print "test.sh: skipped " text(name) ": " text(why)
    }
' "$results" >&2
exit "$status"
