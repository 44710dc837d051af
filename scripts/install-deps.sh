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
# A package written PACKAGE/COMMAND counts as there when COMMAND is on PATH,
# wherever it came from: a Node.js from NodeSource or nvm, say, whose own npm
# Debian's npm package would conflict with.
# The package lists below are read through eval, by packages_for.
# shellcheck disable=SC2034
set -eu

# The words of the text, on one line with one space between each.
words() {
    # shellcheck disable=SC2086 # split into words on purpose
    set -- $1
    echo "$*"
}

# build: compilers, CMake, GLFW and OpenGL (GLVND's libOpenGL, which CMake's
# OpenGL::GL and OpenGL::GLX name, comes with libopengl-dev), Xlib's headers,
# for the handlers that report a lost X display in one line, and Mesa to draw.
debian_build="cmake make g++ libglfw3 libglfw3-dev libgl-dev libopengl-dev libx11-dev libgl1-mesa-dri"
# test: GoogleTest, Xlib for the window probe, libpng, GIO for the helper
# that drives headless mutter, what GLFW's Wayland
# build loads, lavapipe (Mesa's Vulkan on the CPU) for the rows that draw
# through zink, dpkg's tools for the package tests, and git, whose two clones of
# this one must give the package the same bytes. The X servers, the desktops
# and lintian are not installed here: mmdebstrap makes a private system with
# them in the build folder (scripts/make-desktop-system.sh), which the tests
# enter with bubblewrap, and for which uidmap maps the user's ids.
debian_test="
    pkg-config libgtest-dev libx11-dev libpng-dev libglib2.0-dev
    libegl1 libegl-mesa0 libwayland-egl1 libwayland-cursor0 libxkbcommon0 mesa-vulkan-drivers
    dpkg-dev file git/git mmdebstrap bubblewrap/bwrap uidmap
"
# check: what the sanitizer build and the static analysis need.
debian_check="clang libclang-rt-dev clang-tidy clang-format cppcheck shellcheck"
# glfw: what GLFW 3.2 and 3.3 need to build their X11 library (RandR,
# Xinerama, Xcursor and XInput; Xlib and GL come with the build group).
debian_glfw="libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev"
debian_fresh="debootstrap"
# cross: debootstrap downloads an architecture's root, clang compiles for it,
# lld or that architecture's GNU ld links, and its binutils strip the packaged
# program; the emulator is unpacked from its package, not installed.
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cross-arch.sh
. "$root/scripts/cross-arch.sh"
debian_cross="debootstrap clang lld/ld.lld"
for arch in $(cross_arches); do
    cross_row "$arch"
    debian_cross="$debian_cross binutils-$triplet/$triplet-strip"
done
# windows: the 64-bit MinGW-w64 compilers (posix threads), dpkg-source for GLFW's
# source package, and 64-bit Wine to run the result, with its preloader, which
# Debian only suggests: it reserves the addresses Wine needs before anything
# else can be mapped there, without which about one start in 2,600 fails
# ("failed to map the shared user data").
debian_windows="g++-mingw-w64-x86-64-posix dpkg-dev xz-utils wine wine64 wine64-preloader"
# web: Emscripten (with its GLFW and WebGL libraries), terser to minify its
# JavaScript, and Node.js to run both.
debian_web="emscripten/emcc terser/terser nodejs/node"
# webtest: npm for the browser tests' pinned drivers, and the three engines to
# run them in: Chromium, Firefox ESR and WebKitGTK (WebKitWebDriver, whose
# libwebkit2gtk holds MiniBrowser), the last two on a private Xvfb. After
# Debian 13, WebKitWebDriver's package is webkitgtk-webdriver.
# shellcheck disable=SC1091 # the system's own
case $(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") in
bookworm | trixie) webkit_driver=webkit2gtk-driver ;;
*) webkit_driver=webkitgtk-webdriver ;;
esac
# deb: Debian's packaging tools: sbuild builds the package in a chroot that
# mmdebstrap makes, as Debian's build daemons do (Debian 13's brings the
# chroot's loopback up with iproute2's ip), and piuparts installs and removes
# the result in a system that debootstrap makes; where sbuild cannot run,
# the build dependencies come from the source package's own list
# (install_build_deps), and bubblewrap builds it with no network.
debian_deb="dpkg-dev debhelper sbuild mmdebstrap uidmap iproute2/ip lintian piuparts debootstrap autopkgtest bubblewrap/bwrap git/git"
# locales: the locales package holds the sources in /usr/share/i18n that
# localedef compiles, and tzdata the zones.
debian_locales="locales tzdata"
# reprotest: what its variations need beside it: faketime for the time,
# disorderfs (through FUSE) for the order of files, and locales-all for the
# locales; and fakeroot, which dpkg-buildpackage uses as an ordinary user.
debian_reprotest="reprotest faketime disorderfs locales-all fakeroot"
debian_webtest="npm/npm chromium/chromium firefox-esr/firefox-esr $webkit_driver/WebKitWebDriver xvfb/Xvfb"

fedora_build="cmake make gcc-c++ glfw-devel mesa-libGL-devel libglvnd-devel libX11-devel mesa-dri-drivers"
fedora_glfw="libX11-devel libXrandr-devel libXinerama-devel libXcursor-devel libXi-devel"
fedora_test="clang gtest-devel mesa-vulkan-drivers libX11-devel libpng-devel xorg-x11-server-Xvfb openbox wmctrl weston
    sway swaybg grim xhost cage kwin-wayland dbus-daemon mutter pipewire wireplumber pipewire-gstreamer
    gstreamer1-plugins-good glib2-devel xrdb xorg-x11-server-Xwayland
    man-db compiler-rt clang-tools-extra cppcheck ShellCheck"
arch_build="cmake make gcc glfw mesa libglvnd libx11"
arch_glfw="libx11 libxrandr libxinerama libxcursor libxi"
arch_test="clang gtest vulkan-swrast libx11 libpng xorg-server-xvfb openbox wmctrl weston sway swaybg grim
    xorg-xhost cage kwin dbus mutter pipewire wireplumber gst-plugin-pipewire gst-plugins-good glib2
    xorg-xrdb xorg-xwayland man-db compiler-rt cppcheck shellcheck"
# macOS builds and runs the program; the window tests need Xvfb and are Linux-only.
macos_build="cmake glfw"
macos_test="googletest libpng llvm cppcheck shellcheck"

groups=${*:-build test}
for group in $groups; do
    case $group in
    build | test | check | glfw | fresh | windows | cross | web | webtest | locales | reprotest | deb) ;;
    *) echo "usage: scripts/install-deps.sh [build] [test] [check] [glfw] [fresh] [windows] [cross] [web] [webtest] [locales] [reprotest] [deb]" >&2; exit 2 ;;
    esac
done

# The packages of the groups asked for, from the lists named PREFIX_GROUP.
packages_for() {
    for group in $groups; do
        eval "printf '%s\n' \${${1}_${group}:-}"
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
# what is missing, why, and the command that installs it (command, then why).
cannot_install() {
    echo "install-deps: missing: $(words "$missing") - $2; as root, run: $1, then run this again" >&2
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
        elif [ $((now - waited_since)) -ge 600 ]; then
            rm -f "$apt_log"
            apt_log=""
            echo "install-deps: another package manager still holds apt's lock after 10 minutes ($holder); run this again once it is done" >&2
            exit 1
        fi
        sleep 3
    done
    rm -f "$apt_log"
    apt_log=""
    return "$apt_status"
}

# Ends the script after apt-get failed, with one line that says why: sudo
# refused, the package sources out of reach, or apt's own words.
apt_failed() {
    [ "${index_unreachable:-no}" = no ] || apt_said="$apt_said
Failed to fetch"
    case $apt_said in
    *"sudo: "* | *"is not in the sudoers file"*)
        cannot_install "apt-get install --no-install-recommends $(words "$missing")" \
            "sudo refused ($(printf '%s\n' "$apt_said" | grep -E '^sudo: |sudoers' | sed 's/^sudo: //' | tail -n 1))"
        ;;
    *"dpkg was interrupted"*)
        echo "install-deps: missing: $(words "$missing") - an earlier install was interrupted; as root, run: dpkg --configure -a, then run this again" >&2
        exit 1
        ;;
    *"Temporary failure resolving"* | *"Could not resolve"* | *"Failed to fetch"* | *"Unable to connect"* | \
        *"Network is unreachable"* | *"Could not connect"*)
        echo "install-deps: missing: $(words "$missing") - the package sources cannot be reached (no network?); connect, then run this again" >&2
        exit 1
        ;;
    esac
    printf '%s\n' "$apt_said" >&2
    echo "install-deps: apt-get $1 failed; missing: $(words "$missing")" >&2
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

install_debian() {
    # shellcheck disable=SC2046 # one word per package
    missing=$(missing_debian_packages $(packages_for debian))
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
    [ -n "$missing" ] || [ "$need_index" = yes ] || return 0
    if [ -n "$missing" ]; then
        why=$(why_not_root)
        [ -z "$why" ] ||
            cannot_install "apt-get update && apt-get install --no-install-recommends $(words "$missing")" "$why"
    fi
    update_index
    if [ -n "$missing" ]; then
        echo "install-deps: installing $(words "$missing")" >&2
        # shellcheck disable=SC2086 # one word per package
        run_apt install -y -q -o Acquire::Retries=3 --no-install-recommends $missing || apt_failed install
    fi
    install_libdecor_plugin
}

# The source package's build dependencies, as its control file lists them,
# where dpkg-checkbuilddeps finds some missing.
install_build_deps() {
    packaging="$(cd "$(dirname "$0")/.." && pwd)/packaging"
    dpkg-checkbuilddeps "$packaging/debian/control" >/dev/null 2>&1 && return 0
    missing="the build dependencies in packaging/debian/control"
    why=$(why_not_root)
    [ -z "$why" ] || cannot_install "apt-get build-dep $packaging" "$why"
    update_index
    echo "install-deps: installing the source package's build dependencies" >&2
    run_apt build-dep -y -q -o Acquire::Retries=3 --no-install-recommends "$packaging" || apt_failed build-dep
}

# Whether the package index says where to download the package from.
downloadable() {
    apt-cache show --no-all-versions "$1" 2>/dev/null | grep -q '^Filename: '
}

# Brings apt's package index up to date, once per run. Here and in installing,
# apt tries each download three more times, so that a mirror's passing hiccup
# does not fail a brand-new machine's set-up. Sources that cannot be reached
# leave the index as it was, which apt-get update reports only as a warning.
update_index() {
    [ "${index_updated:-no}" = yes ] && return 0
    run_apt update -q -o Acquire::Retries=3 || apt_failed update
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
    missing=libdecor-0-plugin-1-cairo
    why=$(why_not_root)
    [ -z "$why" ] || cannot_install "apt-get install --no-install-recommends $missing" "$why"
    update_index
    echo "install-deps: installing $missing" >&2
    run_apt install -y -q -o Acquire::Retries=3 --no-install-recommends "$missing" || apt_failed install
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
        [ "$waited" -lt 600 ] || { echo "install-deps: pacman's lock is still held after 10 minutes; run this again once it is done" >&2; exit 1; }
        sleep 3
        waited=$((waited + 3))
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
