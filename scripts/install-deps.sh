#!/bin/sh
# Installs what Orvalen needs, with the system's own package manager: apt-get on
# Debian and Ubuntu (the systems CI tests), dnf on Fedora, pacman on Arch and
# Homebrew on macOS (lists written down, not tested here). It installs only what
# is missing; on any other system it names what to install and stops.
#
# scripts/install-deps.sh [GROUP...], the groups being
#   build  the compiler, CMake, GLFW, OpenGL and Mesa: what building and running need;
#   test   the tests on top of that (the default is build and test);
#   check  clang with its sanitizer runtimes, clang-tidy, clang-format,
#          cppcheck and shellcheck, for scripts/sanitize.sh and lint.sh
#          (Debian; elsewhere the test group has them);
#   glfw   the X11 headers that GLFW's own build needs, for the GLFW releases
#          that scripts/test-glfw.sh builds from source;
#   fresh  debootstrap, for scripts/fresh-debian.sh (Debian only);
#   windows  MinGW-w64 and Wine, for the Windows build and its tests (Debian only);
#   cross  debootstrap, clang, lld and each architecture's binutils, for the
#          cross builds and their tests under qemu (scripts/make-cross-root.sh;
#          Debian only);
#   web    Emscripten, terser and Node.js, for the browser build (Debian only);
#   webtest  npm, Chromium, Firefox ESR, WebKitGTK's WebDriver and Xvfb, for the
#          browser build's tests and benchmark (Debian only);
#   locales  the locale sources that localedef compiles, and the time zones,
#          for tests/zone_locale_checks.sh (Debian only);
#   reprotest  reprotest, with faketime, disorderfs and every locale, for
#          scripts/build-source-package.sh --reprotest (Debian only);
#   deb    debhelper, sbuild, lintian, piuparts, autopkgtest and the source
#          package's build dependencies (packaging/debian/control), for
#          scripts/build-source-package.sh (Debian only).
# The lists are cmake/packages.txt's, read by scripts/packages.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/packages.sh
. "$root/scripts/packages.sh"
# shellcheck source=scripts/cross-arch.sh
. "$root/scripts/cross-arch.sh"
# shellcheck disable=SC1091 # the system's own
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || release=""

# How long to wait for another package manager's lock, and how often to look.
lock_wait_limit=600
lock_wait_step=3

# The words of the text, on one line with one space between each.
words() {
    # shellcheck disable=SC2086 # split into words on purpose
    set -- $1
    echo "$*"
}

groups=${*:-build test}
for group in $groups; do
    case $group in
    build | test | check | glfw | fresh | windows | cross | web | webtest | locales | reprotest | deb) ;;
    *) echo "usage: scripts/install-deps.sh [build] [test] [check] [glfw] [fresh] [windows] [cross] [web] [webtest] [locales] [reprotest] [deb]" >&2; exit 2 ;;
    esac
done

# The packages of the groups asked for, on the system: the cross group adds
# each architecture's binutils, from cmake/architectures.txt.
packages_for() {
    for group in $groups; do
        packages "$group" "$1" "$release"
        if [ "$group" = cross ] && [ "$1" = debian ]; then
            for arch in $(cross_arches); do
                cross_row "$arch"
                echo "binutils-$triplet/$triplet-strip"
            done
        fi
    done
}

# Runs a command as root, through sudo when this is not root already. sudo
# speaks the C locale: what it says of a refusal is read (apt_failed), and
# in another language it would not be recognised.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        env LC_ALL=C sudo "$@"
    fi
}

# Why this cannot become root to install packages, in a few words; nothing
# when it can (it is root, sudo needs no password, or there is a terminal to
# type one at; a refusal there is caught when sudo answers).
why_not_root() {
    [ "$(id -u)" -eq 0 ] && return 0
    if ! command -v sudo >/dev/null 2>&1; then
        echo "there is no sudo"
    elif ! sudo -n true 2>/dev/null && ! [ -t 0 ]; then
        echo "sudo needs a password and there is no terminal to type it at"
    fi
}

# Ends the script, with one line, when what is missing cannot be installed:
# what is missing, the command that installs it, and why (in that order).
cannot_install() {
    echo "install-deps: missing: $1 - $3; as root, run: $2, then run this again" >&2
    exit 1
}

# Ctrl-C, SIGTERM or a closed terminal, while apt-get runs or between its
# runs: apt-get's log goes, and the line says what happened, where the
# failure that apt-get reports as it stops would otherwise be blamed on apt.
apt_log=""
# shellcheck disable=SC2317,SC2329 # called from the traps
interrupted() {
    trap '' INT TERM HUP
    # apt may have been in the middle of a progress line.
    [ -z "$apt_log" ] || { rm -f "$apt_log"; echo >&2; }
    echo "install-deps: interrupted; run this again to install the rest" >&2
    exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
trap 'interrupted 129' HUP

# Runs apt-get as root with the arguments, its output on standard error. While
# another package manager holds apt's or dpkg's lock (a desktop's automatic
# updates, a software centre), it waits, says once which process holds it, and
# gives up after ten minutes. Its status is apt-get's; what apt-get said on
# standard error is left in $apt_said. apt-get speaks the C locale, since
# its words are read: in a German desktop's, or wherever LANGUAGE names
# another language, it says "Sperre ... konnte nicht erlangt werden" for a
# held lock, which would fail the install instead of waiting.
run_apt() {
    apt_log=$(mktemp)
    waited_since=""
    while :; do
        apt_status=0
        # In a subshell, so that this shell's own standard error stays its
        # own: an interrupt's line goes to the terminal, not into apt's log.
        (as_root env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@") 3>&2 2>"$apt_log" 1>&3 || apt_status=$?
        apt_said=$(cat "$apt_log")
        holder=$(printf '%s\n' "$apt_said" | sed -n 's/^E: Could not get lock \([^ ]*\)\. It is held by \(.*\)$/\1, held by \2/p' | head -n 1)
        if [ "$apt_status" -eq 0 ] || [ -z "$holder" ]; then
            break
        fi
        now=$(date +%s)
        if [ -z "$waited_since" ]; then
            waited_since=$now
            echo "install-deps: waiting for another package manager to finish ($holder)" >&2
        elif [ $((now - waited_since)) -ge "$lock_wait_limit" ]; then
            rm -f "$apt_log"
            apt_log=""
            echo "install-deps: another package manager still holds apt's lock after 10 minutes ($holder); run this again once it is done" >&2
            exit 1
        fi
        sleep "$lock_wait_step"
    done
    rm -f "$apt_log"
    apt_log=""
    return "$apt_status"
}

# Ends the script after apt-get ACTION failed, with one line that says why,
# what is missing (WHAT) and the command that would install it as root:
# sudo refused, the package sources out of reach, or apt's own words.
apt_failed() {
    [ "${index_unreachable:-no}" = no ] || apt_said="$apt_said
Failed to fetch"
    case $apt_said in
    *"sudo: "* | *"is not in the sudoers file"*)
        cannot_install "$2" "$3" \
            "sudo refused ($(printf '%s\n' "$apt_said" | grep -E '^sudo: |sudoers' | sed 's/^sudo: //' | tail -n 1))"
        ;;
    *"dpkg was interrupted"*)
        echo "install-deps: missing: $2 - an earlier install was interrupted; as root, run: dpkg --configure -a, then run this again" >&2
        exit 1
        ;;
    *"Temporary failure resolving"* | *"Could not resolve"* | *"Failed to fetch"* | *"Unable to connect"* | \
        *"Network is unreachable"* | *"Could not connect"*)
        echo "install-deps: missing: $2 - the package sources cannot be reached (no network?); connect, then run this again" >&2
        exit 1
        ;;
    esac
    printf '%s\n' "$apt_said" >&2
    echo "install-deps: apt-get $1 failed; missing: $2" >&2
    exit 1
}

# Prints the packages among the arguments that are not installed, with one
# dpkg-query for them all. PACKAGE/COMMAND is there when COMMAND is on PATH.
missing_debian_packages() {
    wanted=""
    for entry in "$@"; do
        case $entry in
        */*) command -v "${entry#*/}" >/dev/null 2>&1 || wanted="$wanted ${entry%%/*}" ;;
        *) wanted="$wanted $entry" ;;
        esac
    done
    [ -n "$wanted" ] || return 0
    # shellcheck disable=SC2086 # one word per package
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' $wanted 2>/dev/null |
        awk '$2 == "installed" { print $1 }')
    for package in $wanted; do
        case " $(words "$installed") " in
        *" $package "*) ;;
        *) printf '%s\n' "$package" ;;
        esac
    done
}

# Installs as root with apt-get ACTION, after saying so, or stops with one
# line where it cannot: WHAT is what is missing, in words, ARGUMENTS what
# apt-get ACTION takes (the packages, or the source package's folder).
apt_install() {
    what=$1
    action=$2
    shift 2
    command="apt-get $action --no-install-recommends $*"
    why=$(why_not_root)
    [ -z "$why" ] || cannot_install "$what" "apt-get update && $command" "$why"
    update_index "$what" "$command"
    echo "install-deps: installing $what" >&2
    run_apt "$action" -y -q -o Acquire::Retries=3 --no-install-recommends "$@" ||
        apt_failed "$action" "$what" "$command"
}

install_debian() {
    # shellcheck disable=SC2046 # one word per package
    missing=$(words "$(missing_debian_packages $(packages_for debian))")
    need_index=no
    # The Wayland tests download GLFW's Wayland build, and a cross root its
    # emulator's package, which need an index that says where to download
    # them from (the record of an installed package says nothing of that).
    case " $groups " in
    *" test "*) downloadable libglfw3-wayland || downloadable libglfw3 || need_index=yes ;;
    esac
    case " $groups " in
    *" cross "*) downloadable qemu-user-static || need_index=yes ;;
    esac
    if [ -n "$missing" ]; then
        # shellcheck disable=SC2086 # one word per package
        apt_install "$missing" install $missing
    elif [ "$need_index" = yes ]; then
        update_index "the package index" "apt-get update"
    else
        return 0
    fi
    install_libdecor_plugin
}

# The source package's build dependencies, as its control file lists them,
# where dpkg-checkbuilddeps finds some missing.
install_build_deps() {
    packaging="$root/packaging"
    dpkg-checkbuilddeps "$packaging/debian/control" >/dev/null 2>&1 && return 0
    apt_install "the build dependencies in packaging/debian/control" build-dep "$packaging"
}

# Whether the package index says where to download the package from.
downloadable() {
    apt-cache show --no-all-versions "$1" 2>/dev/null | grep -q '^Filename: '
}

# Brings apt's package index up to date, once per run, for WHAT, which the
# root command COMMAND would install. Here and in installing,
# apt tries each download three more times, so that a mirror's passing hiccup
# does not fail a brand-new machine's set-up. Sources that cannot be reached
# leave the index as it was, which apt-get update reports only as a warning.
update_index() {
    [ "${index_updated:-no}" = yes ] && return 0
    run_apt update -q -o Acquire::Retries=3 || apt_failed update "$1" "$2"
    case $apt_said in
    *"Failed to fetch"* | *"Temporary failure resolving"* | *"Could not resolve"*) index_unreachable=yes ;;
    *) printf '%s\n' "$apt_said" | grep -v '^$' >&2 || true ;;
    esac
    index_updated=yes
}

# GLFW 3.4 (Debian 13) draws its Wayland windows' title bar and close button
# through libdecor, which only recommends the plugin that draws them; without
# one the window has no frame and libdecor says so on standard error. Where
# libdecor is installed and no plugin is, this installs the Cairo one, which
# has the fewest dependencies.
install_libdecor_plugin() {
    [ -z "$(missing_debian_packages libdecor-0-0)" ] || return 0
    case $(missing_debian_packages libdecor-0-plugin-1-cairo libdecor-0-plugin-1-gtk | wc -l) in
    2) ;;
    *) return 0 ;;
    esac
    apt_install libdecor-0-plugin-1-cairo install libdecor-0-plugin-1-cairo
}

install_fedora() {
    wanted=$(packages_for fedora)
    # shellcheck disable=SC2086
    [ -z "$wanted" ] || rpm -q $wanted >/dev/null 2>&1 || as_root dnf install -y $wanted >&2
}

install_arch() {
    wanted=$(packages_for arch)
    # pacman refuses at once while another holds its lock: wait for it, bounded.
    waited=0
    while [ -e /var/lib/pacman/db.lck ]; do
        [ "$waited" -gt 0 ] || echo "install-deps: waiting for another pacman to finish (/var/lib/pacman/db.lck)" >&2
        [ "$waited" -lt "$lock_wait_limit" ] || { echo "install-deps: pacman's lock is still held after 10 minutes; run this again once it is done" >&2; exit 1; }
        sleep "$lock_wait_step"
        waited=$((waited + lock_wait_step))
    done
    # shellcheck disable=SC2086
    [ -z "$wanted" ] || pacman -T $wanted >/dev/null 2>&1 || as_root pacman -S --needed --noconfirm $wanted >&2
}

install_macos() {
    for package in $(packages_for macos); do
        brew list --versions "$package" >/dev/null 2>&1 || brew install "$package" >&2
    done
}

if command -v apt-get >/dev/null 2>&1 && command -v dpkg-query >/dev/null 2>&1; then
    install_debian
    case " $groups " in
    *" deb "*) install_build_deps ;;
    esac
elif command -v dnf >/dev/null 2>&1; then
    install_fedora
elif command -v pacman >/dev/null 2>&1; then
    install_arch
elif [ "$(uname -s)" = Darwin ] && command -v brew >/dev/null 2>&1; then
    install_macos
else
    cat >&2 <<LIST
install-deps: no known package manager here; install these yourself, then run again:
  Debian/Ubuntu: $(words "$(packages_for debian | sed 's|/.*||')")
  Fedora:        $(words "$(packages_for fedora)")
  Arch:          $(words "$(packages_for arch)")
  macOS (brew):  $(words "$(packages_for macos)")
LIST
    exit 1
fi
