#!/bin/sh
# Checks of the two commands on a desktop that is lived in, for CI's brand-new
# systems, where the user may use sudo without a password and so can set the
# scene: tests/newcomer_checks.sh CHECK, CHECK being
#   hold-apt SECONDS  another apt holds dpkg's lock, at its prompt, for that
#                     long (in the background; the caller runs run.sh meanwhile)
#   no-sudo           a user who may not use sudo runs run.sh on a system that
#                     lacks its packages: one line names them and the command
#   offline           run.sh a second time with no network: it works
#   interrupt         test.sh gets SIGINT, as a terminal sends it, while the
#                     desktop cases run: within 10 s nothing of it runs and
#                     /tmp holds nothing of it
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
interrupt)
    mark=$$
    tmp_before=$(own_tmp)
    log=$(mktemp)
    # Its own process group, as a terminal's foreground job has, taking SIGINT
    # as a terminal's programs do (a background job of a script ignores it).
    ORVALEN_CHECK_MARK=$mark setsid env --default-signal=INT "$root/scripts/test.sh" >"$log" 2>&1 &
    suite=$!
    waited=0
    until marked "$mark" | grep -qE ' (weston|sway|kwin_wayland|mutter|cage)$'; do
        if ! kill -0 "$suite" 2>/dev/null || [ "$waited" -ge 900 ]; then
            tail -n 20 "$log" >&2
            rm -f "$log"
            fail "interrupt: no desktop case ran within $waited s"
        fi
        sleep 1
        waited=$((waited + 1))
    done
    kill -INT -"$suite"
    left=""
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 1
        left=$(marked "$mark")
        [ -n "$left" ] || break
    done
    wait "$suite" || true
    rm -f "$log"
    [ -z "$left" ] || fail "interrupt: still running 10 s after SIGINT: $(echo "$left" | tr '\n' ' ')"
    tmp_after=$(own_tmp)
    [ "$tmp_before" = "$tmp_after" ] ||
        fail "interrupt: left in /tmp: $(printf '%s\n' "$tmp_after" | grep -vxF "$tmp_before" | tr '\n' ' ')"
    echo "newcomer-checks: interrupt: SIGINT during the desktop cases (after $waited s) left nothing running and nothing in /tmp"
    ;;
*)
    echo "usage: tests/newcomer_checks.sh hold-apt SECONDS | no-sudo | offline | interrupt" >&2
    exit 2
    ;;
esac
