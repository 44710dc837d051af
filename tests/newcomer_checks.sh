#!/bin/sh
# Checks of the two commands on a desktop that is lived in, for CI's brand-new
# systems, where the user may use sudo without a password and so can set the
# scene: tests/newcomer_checks.sh CHECK, CHECK being
#   hold-apt SECONDS  another apt holds dpkg's lock, at its prompt, for that
#                     long (in the background; the caller runs run.sh meanwhile)
#   no-sudo           a user who may not use sudo runs run.sh on a system that
#                     lacks its packages: one line names them and the command
#   offline           run.sh a second time with no network: it works
#   apt-interrupt GROUPS  install-deps.sh for GROUPS gets SIGINT while
#                     apt-get runs: one line says so, and /tmp is as it was
#   dpkg-interrupted GROUPS  install-deps.sh for GROUPS after a dpkg was
#                     killed: one line names dpkg --configure -a
#   full-disk         the private desktop system's folder, then /tmp, too
#                     small for it: one line each says so, before downloading
#   no-x11-unix       an X11 and an XWayland case on a /tmp that has no
#                     .X11-unix: they pass and make none
#   two-runs          run.sh while test.sh runs in the same clone: it waits,
#                     saying so in one line, then runs
#   chroot            a window case in a chroot over the clone, after the
#                     private desktop system was made outside: it passes or
#                     skips there, and passes outside again
#   interrupt [HUP]   test.sh gets SIGINT, as a terminal sends it for Ctrl-C
#                     (or SIGHUP, as it sends when it is closed), while the
#                     desktop cases run: within 10 s nothing of it runs and
#                     /tmp holds nothing of it
#   ctest-interrupt [HUP]  the same for ctest run by hand after a test.sh,
#                     with no sandbox around it
# Each says what it saw in one line and ends with status 0 when it passed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
corners="-0.5 -0.5 0.5 -0.5 0 0.5"
window_line="orvalen: cannot open a window: "

fail() {
    echo "newcomer-checks: $*" >&2
    exit 1
}

# The processes whose environment holds the mark, as "PID NAME" lines.
marked() {
    for dir in /proc/[0-9]*; do
        grep -qz "^ORVALEN_CHECK_MARK=$1\$" "$dir/environ" 2>/dev/null &&
            echo "${dir#/proc/} $(cat "$dir/comm" 2>/dev/null)"
    done
    return 0
}

# Waits, up to 15 minutes, until one of the marked processes has a name that
# the pattern matches, while the run PID goes on; the seconds it took are
# left in $waited. If that run ends first, or the time is up, the check
# fails, with the run's log, as "WHAT within N s".
await_marked() {
    waited=0
    until marked "$1" | grep -qE " ($2)\$"; do
        if ! kill -0 "$3" 2>/dev/null || [ "$waited" -ge 900 ]; then
            tail -n 20 "$4" >&2
            rm -f "$4"
            fail "$5 within $waited s"
        fi
        sleep 1
        waited=$((waited + 1))
    done
}

# What a ctest log says of its failures: each failing case's lines, then
# the log's last lines.
show_failures() {
    grep -a -E -A8 'Failure$|\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout' "$1" | head -n 60 >&2 || true
    tail -n 8 "$1" >&2
}

# /tmp's entries that this user owns.
own_tmp() {
    find /tmp -mindepth 1 -maxdepth 1 -user "$(id -u)" -printf '%p\n' 2>/dev/null | sort
}

case ${1:-} in
hold-apt)
    # apt-get install asks before it installs what the package needs, and
    # holds dpkg's lock while it asks; an answer of "n" ends it.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    # shellcheck disable=SC2024 # the fifo and /dev/null are the user's own
    sudo apt-get install --no-install-recommends libglfw3 <"$fifo" >/dev/null 2>&1 &
    exec 7>"$fifo"
    rm -f "$fifo"
    (sleep "$2" && echo n >&7) >/dev/null 2>&1 &
    exec 7>&-
    sleep 2
    ;;
no-sudo)
    user=orvalen-visitor
    sudo useradd --create-home --shell /bin/sh "$user"
    home=$(getent passwd "$user" | cut -d: -f6)
    # From a bundle that the other user can read: this user's home may not be.
    bundle=$(mktemp /tmp/orvalen-visitor-XXXXXX.bundle)
    branch=$(git -C "$root" symbolic-ref -q --short HEAD || true)
    git -C "$root" bundle create -q "$bundle" HEAD ${branch:+"$branch"}
    chmod 0644 "$bundle"
    sudo -u "$user" git clone -q "$bundle" "$home/orvalen"
    rm -f "$bundle"
    status=0
    # shellcheck disable=SC2086 # the six numbers
    err=$(sudo -u "$user" sh -c 'cd "$1/orvalen" && shift && exec scripts/run.sh "$@"' sh "$home" $corners 2>&1 </dev/null >/dev/null) ||
        status=$?
    sudo userdel --remove "$user" 2>/dev/null
    case "$status:$err" in
    "1:install-deps: missing: "*"as root, run: apt-get update && apt-get install --no-install-recommends "*", then run this again")
        [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "no sudo: more than one line: $err"
        echo "newcomer-checks: no sudo: $err"
        ;;
    *) fail "no sudo: status $status and: $err" ;;
    esac
    ;;
offline)
    status=0
    # shellcheck disable=SC2086 # the six numbers
    err=$(unshare --user --map-user="$(id -u)" --map-group="$(id -g)" --net -- "$root/scripts/run.sh" $corners 2>&1 >/dev/null) ||
        status=$?
    last=$(printf '%s\n' "$err" | tail -n 1)
    case "$status:$last" in
    "1:$window_line"*) echo "newcomer-checks: offline, the second run.sh ended as it should: $last" ;;
    *) fail "offline: run.sh ended with status $status and: $err" ;;
    esac
    ;;
apt-interrupt)
    # install-deps.sh in its own process group, as a terminal's foreground
    # job, gets SIGINT once apt-get runs: it must say that it was
    # interrupted, with status 130, and leave nothing in /tmp.
    tmp_before=$(own_tmp)
    log=$(mktemp)
    # shellcheck disable=SC2086 # one word per group
    setsid env --default-signal=INT "$root/scripts/install-deps.sh" $2 >"$log" 2>&1 &
    job=$!
    tenths=0
    until pgrep -x apt-get >/dev/null; do
        if ! kill -0 "$job" 2>/dev/null || [ "$tenths" -ge 1200 ]; then
            cat "$log" >&2
            rm -f "$log"
            fail "apt interrupt: install-deps.sh ran no apt-get (are the groups' packages installed already?)"
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
    kill -INT -"$job"
    status=0
    wait "$job" || status=$?
    last=$(tail -n 1 "$log")
    rm -f "$log"
    case "$status:$last" in
    "130:install-deps: interrupted; "*) ;;
    *) fail "apt interrupt: status $status and: $last" ;;
    esac
    tmp_after=$(own_tmp)
    [ "$tmp_before" = "$tmp_after" ] ||
        fail "apt interrupt: left in /tmp: $(printf '%s\n' "$tmp_after" | grep -vxF "$tmp_before" | tr '\n' ' ')"
    echo "newcomer-checks: apt interrupt: SIGINT during apt-get gave: $last"
    ;;
dpkg-interrupted)
    # dpkg's journal holds an update, as a dpkg killed while it unpacked
    # leaves it: install-deps.sh must name the command that mends it in one
    # line. The journal entry is an empty one, which that command then clears.
    sudo touch /var/lib/dpkg/updates/0000
    status=0
    # shellcheck disable=SC2086 # one word per group
    err=$("$root/scripts/install-deps.sh" $2 2>&1 >/dev/null) || status=$?
    sudo dpkg --configure -a
    last=$(printf '%s\n' "$err" | tail -n 1)
    case "$status:$last" in
    "1:install-deps: missing: "*" - an earlier install was interrupted; as root, run: dpkg --configure -a, then run this again")
        printf '%s\n' "$err" | grep -q '^E: ' && fail "dpkg interrupted: apt's own error was shown too: $err"
        echo "newcomer-checks: dpkg interrupted: $last"
        ;;
    *) fail "dpkg interrupted: status $status and: $err" ;;
    esac
    ;;
full-disk)
    # The private desktop system made where there is no room for it: its
    # folder on a 300 MB file system, then /tmp, where mmdebstrap makes it
    # first, as a 1 GB one (Debian 13 mounts /tmp as a tmpfs). Each time one
    # line must say so, name the folder and the room needed, and be the
    # reason the cases give (status 0, DIR/why), before anything is
    # downloaded. The small file systems are in a mount namespace of their
    # own, and go with it.
    small=$root/build/room-check
    rm -rf "$small"
    mkdir -p "$small"
    out=$(mktemp)
    status=0
    # shellcheck disable=SC2016,SC2024 # expanded by the inner shell; the output file is the user's own
    sudo unshare --mount --propagation private sh -c '
        as_user() { setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups env HOME="$3" "$@"; }
        mount -t tmpfs -o size=300m,mode=1777 orvalen-room "$1" || exit 90
        as_user "$2/scripts/make-desktop-system.sh" "$1/desktop-system" 2>&1
        echo "status $?"
        umount "$1"
        mount -t tmpfs -o size=1g,mode=1777 orvalen-room /tmp || exit 90
        as_user "$2/scripts/make-desktop-system.sh" "$1/desktop-system" 2>&1
        echo "status $?"
        cat "$1/desktop-system/why"
    ' sh "$small" "$root" "$HOME" >"$out" 2>&1 || status=$?
    said=$(cat "$out")
    rm -rf "$out" "$small"
    room="MiB free, and making the private desktop system needs some [0-9]* MiB there"
    [ "$status" -eq 0 ] || fail "full disk: status $status and: $said"
    for line in "^make-desktop-system: $small/desktop-system has [0-9]* $room; make room there, then run this again;" \
        "^make-desktop-system: /tmp has [0-9]* $room; make room there, or set TMPDIR to a folder that has it," \
        "^/tmp has [0-9]* $room; make room there, or set TMPDIR"; do
        printf '%s\n' "$said" | grep -q "$line" || fail "full disk: no line like \"$line\" in: $said"
    done
    [ "$(printf '%s\n' "$said" | grep -c '^status 0$')" -eq 2 ] || fail "full disk: not two ends with status 0: $said"
    ! printf '%s\n' "$said" | grep -q 'making a Debian' || fail "full disk: it began to make the system: $said"
    echo "newcomer-checks: full disk: $(printf '%s\n' "$said" | sed -n 3p)"
    ;;
no-x11-unix)
    # A /tmp without .X11-unix, as in a container that no systemd-tmpfiles
    # set up, and ctest by hand: an X11 case and an XWayland case on a
    # desktop must pass and leave no .X11-unix in that /tmp, which another
    # user's X server would then refuse. The /tmp is a file system of its
    # own in a mount namespace of its own, and goes with it.
    cases='^Corners/TriangleWindow.ShowsTheBlendedTriangleOnBlackAndClosesCleanly/ClockwiseOnllvmpipe( |$)'
    cases="$cases|^Desktops/DesktopWindow.ShowsTheTriangleAtItsSizeInScreenUnitsAndClosesOnRequest/SwayTiledXwaylandScale1( |\$)"
    log=$(mktemp)
    status=0
    # shellcheck disable=SC2016,SC2024 # expanded by the inner shell; the log is the user's own
    sudo unshare --mount --propagation private sh -c '
        mount -t tmpfs -o mode=1777 orvalen-check /tmp || exit 90
        status=0
        setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups env HOME="$1" \
            ctest --test-dir "$2/build" -R "$3" || status=$?
        if [ -e /tmp/.X11-unix ]; then
            ls -ld /tmp/.X11-unix
            exit 91
        fi
        exit "$status"
    ' sh "$HOME" "$root" "$cases" >"$log" 2>&1 || status=$?
    case $status in
    0) ;;
    91) tail -n 3 "$log" >&2; rm -f "$log"; fail "no .X11-unix: the cases made /tmp/.X11-unix" ;;
    *) show_failures "$log"; rm -f "$log"; fail "no .X11-unix: the cases failed (status $status)" ;;
    esac
    passed=$(grep -c ' Passed ' "$log" || true)
    rm -f "$log"
    [ "$passed" -ge 2 ] || fail "no .X11-unix: $passed of the cases passed, not 2 and their fixture"
    echo "newcomer-checks: no .X11-unix: an X11 case and an XWayland case passed on a /tmp without it and made none"
    ;;
two-runs)
    # Two runs at once in one clone, as with a second terminal: run.sh while
    # test.sh's window cases run. run.sh must wait for it, say so in one line
    # that names it, and then build and run as asked; test.sh must pass.
    mark=$$
    log=$(mktemp)
    ORVALEN_CHECK_MARK=$mark "$root/scripts/test.sh" release -L display >"$log" 2>&1 &
    first=$!
    await_marked "$mark" Xvfb "$first" "$log" "two runs: test.sh ran no window case"
    status=0
    # shellcheck disable=SC2086 # the six numbers
    err=$("$root/scripts/run.sh" $corners 2>&1 >/dev/null) || status=$?
    first_status=0
    wait "$first" || first_status=$?
    if [ "$first_status" -ne 0 ]; then
        show_failures "$log"
        rm -f "$log"
        fail "two runs: test.sh ended with status $first_status"
    fi
    rm -f "$log"
    waiting="run.sh: waiting for another run (process $first) to finish with build/"
    printf '%s\n' "$err" | grep -qxF "$waiting" || fail "two runs: run.sh did not say \"$waiting\": $err"
    last=$(printf '%s\n' "$err" | tail -n 1)
    case "$status:$last" in
    "1:$window_line"*) echo "newcomer-checks: two runs: run.sh said \"$waiting\", then ran as it should once test.sh had passed" ;;
    *) fail "two runs: run.sh ended with status $status and: $err" ;;
    esac
    ;;
chroot)
    # The clone in a chroot that binds /home, as schroot does, once the suite
    # has made its private desktop system outside: a window case must pass
    # there, on the X server from PATH, or skip with its reason, where it
    # would fail to enter that system; back outside, the same case passes on
    # the system as it was, which must not be made again. The chroot's
    # mounts are in a mount namespace of their own, and go with it.
    window_case=^Corners/TriangleWindow.ShowsTheBlendedTriangleOnBlackAndClosesCleanly/ClockwiseOnllvmpipe
    system=$root/build/desktop-system
    [ -f "$system/stamp" ] || fail "chroot: no private desktop system in $system; run scripts/test.sh first"
    stamp=$(cat "$system/stamp")
    jail=$(mktemp -d)
    log=$(mktemp)
    status=0
    # shellcheck disable=SC2016,SC2024 # expanded by the inner shell; the log is the user's own
    sudo unshare --mount --propagation private sh -c '
        jail=$1
        shift
        for top in /*; do
            name=${top#/}
            if [ -L "$top" ]; then
                cp -P "$top" "$jail/$name"
            elif [ "$top" = /tmp ]; then
                # A /tmp of its own, as many chroots have: the X server from
                # PATH may make its .X11-unix there.
                mkdir "$jail/tmp"
                mount -t tmpfs -o mode=1777 orvalen-chroot "$jail/tmp"
            elif [ -d "$top" ]; then
                mkdir "$jail/$name"
                mount --rbind "$top" "$jail/$name"
            fi
        done
        exec chroot --userspec="$(id -u "$SUDO_USER"):$(id -g "$SUDO_USER")" "$jail" "$@"
    ' sh "$jail" env HOME="$HOME" PATH="$PATH" ctest --test-dir "$root/build" -R "$window_case" >"$log" 2>&1 ||
        status=$?
    # Empty now that the namespace and its mounts are gone.
    find "$jail" -mindepth 1 -maxdepth 1 \( -type l -o -type d -empty \) -delete
    rmdir "$jail"
    if [ "$status" -ne 0 ]; then
        show_failures "$log"
        rm -f "$log"
        fail "chroot: the window case failed in a chroot (status $status)"
    fi
    outcome=$(grep -o -E 'Passed|Not Run|Skipped' "$log" | head -n 1)
    if ! why=$(cat "$system/why" 2>/dev/null); then
        rm -f "$log"
        fail "chroot: $system/why gives no reason"
    fi
    "$root/scripts/make-desktop-system.sh" "$system"
    [ ! -e "$system/why" ] || fail "chroot: outside again, $system/why still says: $(cat "$system/why")"
    if [ "$(cat "$system/stamp" 2>/dev/null)" != "$stamp" ] || [ ! -d "$system/root/usr" ]; then
        fail "chroot: the private desktop system was not kept for outside"
    fi
    status=0
    ctest --test-dir "$root/build" -R "$window_case" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] || grep -q -E 'Not Run|Skipped' "$log"; then
        show_failures "$log"
        rm -f "$log"
        fail "chroot: outside again, the window case did not pass on the private desktop system"
    fi
    rm -f "$log"
    echo "newcomer-checks: chroot: the window case ${outcome:-ran} in a chroot, where the private desktop system cannot be entered ($why), and passed on it outside"
    ;;
interrupt | ctest-interrupt)
    signal=${2:-INT}
    case $signal in
    INT | HUP) ;;
    *) fail "$1: INT or HUP, not $signal" ;;
    esac
    # test.sh, or ctest by hand as docs/testing.md shows it, after a test.sh.
    if [ "$1" = interrupt ]; then
        set -- "$root/scripts/test.sh"
        what="test.sh"
    else
        # shellcheck disable=SC2016 # expanded by the inner shell
        set -- sh -c 'cd "$1" && exec ctest --preset release -L "display|wayland" -j2' sh "$root"
        what="ctest"
    fi
    mark=$$
    tmp_before=$(own_tmp)
    log=$(mktemp)
    # Its own process group, as a terminal's foreground job has, taking SIGINT
    # as a terminal's programs do (a background job of a script ignores it).
    ORVALEN_CHECK_MARK=$mark setsid env --default-signal="$signal" "$@" >"$log" 2>&1 &
    suite=$!
    await_marked "$mark" 'weston|sway|kwin_wayland|mutter|cage' "$suite" "$log" \
        "$what interrupted: no desktop case ran"
    kill -"$signal" -"$suite"
    left=""
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 1
        left=$(marked "$mark")
        [ -n "$left" ] || break
    done
    wait "$suite" || true
    rm -f "$log"
    [ -z "$left" ] || fail "$what interrupted: still running 10 s after SIG$signal: $(echo "$left" | tr '\n' ' ')"
    tmp_after=$(own_tmp)
    [ "$tmp_before" = "$tmp_after" ] ||
        fail "$what interrupted: left in /tmp: $(printf '%s\n' "$tmp_after" | grep -vxF "$tmp_before" | tr '\n' ' ')"
    echo "newcomer-checks: $what interrupted: SIG$signal during the desktop cases (after $waited s) left nothing running and nothing in /tmp"
    ;;
*)
    echo "usage: tests/newcomer_checks.sh hold-apt SECONDS | no-sudo | offline | apt-interrupt GROUPS | dpkg-interrupted GROUPS | full-disk | no-x11-unix | two-runs | chroot | interrupt [HUP] | ctest-interrupt [HUP]" >&2
    exit 2
    ;;
esac
