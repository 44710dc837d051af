#!/bin/sh
# Builds Orvalen with its tests and runs the whole suite:
# scripts/test.sh [PRESET [CTEST_ARG...]], with the release preset (into
# build/) by default; ctest's own arguments after the preset choose the cases
# (scripts/test.sh release -L docs, say), all of them by default.
# In place of a preset, a Debian architecture of cmake/architectures.txt
# (scripts/test.sh armhf, say) cross-builds for it into build-ARCH/ with the
# cross preset: it first makes that architecture's root
# (scripts/make-cross-root.sh, this system's Debian release), and the suite
# runs under qemu, the Windows cases and the long runs (a hundred starts,
# random arguments, the soak) left out, since each start under the emulator
# takes seconds, and the desktops' rows on two desktops alone (docs/testing.md
# says which, and why); where the architecture's row says so, the display and
# package groups alone. Where this release has no such architecture, it says
# so and exits 77. Set ORVALEN_WERROR=ON to make compiler warnings fail the
# build, as CI does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
[ $# -eq 0 ] || shift
# Two jobs at a time, whatever the machine: every window test keeps a program
# drawing flat out, so more would only slow each other down.
jobs=2

# shellcheck source=scripts/cross-arch.sh
. "$root/scripts/cross-arch.sh"
arch=""
targets=""
if cross_row "$preset"; then
    arch=$preset
    preset=cross
    ORVALEN_ARCH=$arch
    export ORVALEN_ARCH
    # The architectures that run a part of the suite: that part, unless the
    # cases are chosen here: the display group, the package group, and the
    # lost X server and window with the signals (the stress group, whose long
    # runs the preset leaves out).
    if [ "$cases" = display ] && [ $# -eq 0 ]; then
        set -- -L '^(display|package|stress)$'
        # Those cases' programs alone: the rest would be built for nothing.
        targets="--target orvalen_display_cases"
    fi
fi
case $preset in
release) build=build ;;
cross)
    [ -n "$arch" ] || { echo "test.sh: name the architecture, not the cross preset: scripts/test.sh ARCH" >&2; exit 2; }
    build=build-$arch
    ;;
*) build=build-$preset ;;
esac
"$root/scripts/install-deps.sh" build test
if [ "$preset" = sanitize ]; then
    "$root/scripts/install-deps.sh" check
fi
cd "$root"
# shellcheck source=scripts/build-lock.sh
. "$root/scripts/build-lock.sh"
lock_build_dir test.sh "$build"
"$root/scripts/renew-build-dir.sh" "$root/$build"
if [ -n "$arch" ]; then
    "$root/scripts/install-deps.sh" cross
    "$root/scripts/make-cross-root.sh" "$root/$build/system" "$arch"
fi

# The suite runs in a sandbox of its own, so that an interrupt leaves nothing
# behind: a process namespace, whose every process ends when the sandbox ends,
# even those that a killed case started in process groups of their own, and
# a /tmp of its own, a folder removed afterwards with all that the cases and
# their X servers and desktops left in it. The build runs in one too. Where
# bubblewrap cannot make one (a chroot, say), they run as they are.
suite_tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvalen-suite.XXXXXX")
# Open to all, with the sticky bit, as /tmp is: run as root, the suite runs
# the wlroots desktops as nobody. Its .X11-unix too, as a system's /tmp has
# it, so that the cases' X servers share this /tmp, as on a desktop.
chmod 1777 "$suite_tmp"
mkdir -m 1777 "$suite_tmp/.X11-unix"
trap 'rm -rf "$suite_tmp"' EXIT
sandboxed=no
if command -v bwrap >/dev/null 2>&1 && bwrap --dev-bind / / --unshare-pid --proc /proc true 2>/dev/null; then
    sandboxed=yes
fi
# Runs a command in the sandbox, where there is one, in place of the shell
# it is called in: only from run_step, which calls it in the background. A
# clone under /tmp is bound again over the sandbox's own /tmp, so that it is
# still there.
# shellcheck disable=SC2317,SC2329 # called through run_step
in_sandbox() {
    if [ "$sandboxed" = no ]; then
        exec "$@"
    elif [ "${root#/tmp/}" != "$root" ]; then
        exec bwrap --dev-bind / / --bind "$suite_tmp" /tmp --bind "$root" "$root" --proc /proc --unshare-pid \
            --die-with-parent -- "$@"
    else
        exec bwrap --dev-bind / / --bind "$suite_tmp" /tmp --proc /proc --unshare-pid --die-with-parent -- "$@"
    fi
}

# Each long step runs in the background, so that Ctrl-C, SIGTERM or a closed
# terminal's SIGHUP is acted on at once: the step's sandbox is killed, and
# with it all that it started; where this script leads its process group (as
# a command typed at a shell does), all else in the group is ended too, as
# mmdebstrap is.
step_pid=""
run_step() {
    "$@" 9>&- &
    step_pid=$!
    wait "$step_pid"
}
# shellcheck disable=SC2317,SC2329 # called from the traps
interrupted() {
    trap '' INT TERM HUP
    [ -z "$step_pid" ] || kill -KILL "$step_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$suite_tmp"
    [ "$(cut -d' ' -f5 "/proc/$$/stat" 2>/dev/null)" != "$$" ] || kill -TERM 0 2>/dev/null || true
    echo "test.sh: interrupted" >&2
    exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
trap 'interrupted 129' HUP

# The tests on, also where scripts/run.sh configured the folder without them.
run_step cmake --preset "$preset" -DBUILD_TESTING=ON -DORVALEN_WERROR="${ORVALEN_WERROR:-OFF}"
# shellcheck disable=SC2086 # one word per argument
run_step in_sandbox cmake --build --preset "$preset" --parallel "$jobs" $targets
results="$root/$build/Testing/results.xml"

# The private desktop system first, out here: in the suite's sandbox, which
# maps this one user alone, mmdebstrap could not map the ids it needs. Where
# it cannot be made, the suite's fixture says why again (ORVALEN_DESKTOP_SYSTEM_TRIED).
run_step "$root/scripts/make-desktop-system.sh" "$root/build/desktop-system" || true

status=0
run_step in_sandbox env ORVALEN_DESKTOP_SYSTEM_TRIED=yes ctest --preset "$preset" --parallel "$jobs" \
    --output-junit "$results" "$@" || status=$?
step_pid=""
trap - INT TERM HUP
rm -rf "$suite_tmp"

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
