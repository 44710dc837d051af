#!/bin/sh
# Installs what Orvalen needs, with the system's own package manager: apt-get on
# Debian and Ubuntu (the systems CI tests), dnf on Fedora, pacman on Arch and
# Homebrew on macOS (lists written down, not tested here). It installs only what
# is missing; on any other system it names what to install and stops.
#
# scripts/install-deps.sh [GROUP...], the groups being
#   build  the compiler, CMake, GLFW, OpenGL and Mesa: what building and running need;
#   test   the tests on top of that (the default is build and test);
#   check  clang with its sanitizer and libFuzzer runtimes, clang-tidy,
#          clang-format and cppcheck, for scripts/sanitize.sh, lint.sh and
#          fuzz.sh (Debian; elsewhere the test group has them);
#   glfw   the X11 headers that GLFW's own build needs, for the GLFW releases
#          that scripts/test-glfw.sh builds from source;
#   fresh  debootstrap, for scripts/fresh-debian.sh (Debian only);
#   windows  MinGW-w64 and Wine, for the Windows build and its tests (Debian only);
#   arm64  debootstrap, clang, lld and arm64 binutils, for the 64-bit ARM
#          build and its tests under qemu (scripts/make-arm64-root.sh; Debian only);
#   web    Emscripten, terser and Node.js, for the browser build (Debian only);
#   webtest  npm, Chromium, Firefox ESR, WebKitGTK's WebDriver and Xvfb, for the
#          browser build's tests and benchmark (Debian only).
# A package written PACKAGE/COMMAND counts as there when COMMAND is on PATH,
# wherever it came from: a Node.js from NodeSource or nvm, say, whose own npm
# Debian's npm package would conflict with.
set -eu

# build: compilers, CMake, GLFW and OpenGL (GLVND's libOpenGL, which CMake's
# OpenGL::GL and OpenGL::GLX name, comes with libopengl-dev), Xlib's headers,
# for the handlers that report a lost X display in one line, and Mesa to draw.
debian_build="cmake make g++ libglfw3 libglfw3-dev libgl-dev libopengl-dev libx11-dev libgl1-mesa-dri"
# test: GoogleTest, Xlib for the window probe, libpng, GIO for the helper
# that drives headless mutter, what GLFW's Wayland
# build loads, dpkg's tools for the package tests, and git, whose two clones of
# this one must give the package the same bytes. The X servers, the desktops
# and lintian are not installed here: mmdebstrap makes a private system with
# them in the build folder (scripts/make-desktop-system.sh), which the tests
# enter with bubblewrap, and for which uidmap maps the user's ids.
debian_test="
    pkg-config libgtest-dev libx11-dev libpng-dev libglib2.0-dev
    libegl1 libegl-mesa0 libwayland-egl1 libwayland-cursor0 libxkbcommon0
    dpkg-dev file git/git mmdebstrap bubblewrap/bwrap uidmap
"
# check: what the sanitizer build, the fuzzing and the static analysis need.
debian_check="clang libclang-rt-dev clang-tidy clang-format cppcheck"
# glfw: what GLFW 3.2 and 3.3 need to build their X11 library (RandR,
# Xinerama, Xcursor and XInput; Xlib and GL come with the build group).
debian_glfw="libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev"
debian_fresh="debootstrap"
# arm64: debootstrap downloads the arm64 root, clang compiles for it, lld
# links, and Debian's arm64 binutils strip the packaged program; the emulator
# is unpacked from its package, not installed.
debian_arm64="debootstrap clang lld/ld.lld binutils-aarch64-linux-gnu/aarch64-linux-gnu-strip"
# windows: the 64-bit MinGW-w64 compilers (posix threads), dpkg-source for GLFW's
# source package, and 64-bit Wine to run the result.
debian_windows="g++-mingw-w64-x86-64-posix dpkg-dev xz-utils wine wine64"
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
debian_webtest="npm/npm chromium/chromium firefox-esr/firefox-esr $webkit_driver/WebKitWebDriver xvfb/Xvfb"

fedora_build="cmake make gcc-c++ glfw-devel mesa-libGL-devel libglvnd-devel libX11-devel mesa-dri-drivers"
fedora_glfw="libX11-devel libXrandr-devel libXinerama-devel libXcursor-devel libXi-devel"
fedora_test="clang gtest-devel libX11-devel libpng-devel xorg-x11-server-Xvfb openbox wmctrl weston
    sway swaybg grim xhost cage kwin-wayland dbus-daemon mutter pipewire wireplumber pipewire-gstreamer
    gstreamer1-plugins-good glib2-devel xrdb xorg-x11-server-Xwayland
    man-db compiler-rt clang-tools-extra cppcheck"
arch_build="cmake make gcc glfw mesa libglvnd libx11"
arch_glfw="libx11 libxrandr libxinerama libxcursor libxi"
arch_test="clang gtest libx11 libpng xorg-server-xvfb openbox wmctrl weston sway swaybg grim
    xorg-xhost cage kwin dbus mutter pipewire wireplumber gst-plugin-pipewire gst-plugins-good glib2
    xorg-xrdb xorg-xwayland man-db compiler-rt cppcheck"
# macOS builds and runs the program; the window tests need Xvfb and are Linux-only.
macos_build="cmake glfw"
macos_test="googletest libpng llvm cppcheck"

groups=${*:-build test}
for group in $groups; do
    case $group in
    build | test | check | glfw | fresh | windows | arm64 | web | webtest) ;;
    *) echo "usage: scripts/install-deps.sh [build] [test] [check] [glfw] [fresh] [windows] [arm64] [web] [webtest]" >&2; exit 2 ;;
    esac
done

# The packages of the groups asked for, from the lists named PREFIX_GROUP.
packages_for() {
    for group in $groups; do
        eval "printf '%s\n' \${${1}_${group}:-}"
    done
}

# Runs a command as root, through sudo when this is not root already.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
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
        case " $(echo $installed) " in
        *" $package "*) ;;
        *) printf '%s\n' "$package" ;;
        esac
    done
}

install_debian() {
    # shellcheck disable=SC2046 # one word per package
    missing=$(missing_debian_packages $(packages_for debian))
    need_index=no
    # The Wayland tests download libglfw3-wayland, and the arm64 root its
    # emulator's package, which need a current package index.
    case " $groups " in
    *" test "*) apt-cache show libglfw3-wayland >/dev/null 2>&1 || need_index=yes ;;
    esac
    case " $groups " in
    *" arm64 "*) apt-cache show qemu-user-static >/dev/null 2>&1 || need_index=yes ;;
    esac
    if [ -n "$missing" ] || [ "$need_index" = yes ]; then
        update_index
        if [ -n "$missing" ]; then
            echo "install-deps: installing" $missing >&2
            # shellcheck disable=SC2086 # one word per package
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Acquire::Retries=3 --no-install-recommends $missing >&2
        fi
    fi
    install_libdecor_plugin
}

# Brings apt's package index up to date, once per run. Here and in installing,
# apt tries each download three more times, so that a mirror's passing hiccup
# does not fail a brand-new machine's set-up.
update_index() {
    [ "${index_updated:-no}" = yes ] && return 0
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q -o Acquire::Retries=3 >&2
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
    update_index
    echo "install-deps: installing libdecor-0-plugin-1-cairo" >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Acquire::Retries=3 --no-install-recommends \
        libdecor-0-plugin-1-cairo >&2
}

install_fedora() {
    wanted=$(packages_for fedora)
    # shellcheck disable=SC2086
    [ -z "$wanted" ] || rpm -q $wanted >/dev/null 2>&1 || as_root dnf install -y $wanted >&2
}

install_arch() {
    wanted=$(packages_for arch)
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
elif command -v dnf >/dev/null 2>&1; then
    install_fedora
elif command -v pacman >/dev/null 2>&1; then
    install_arch
elif [ "$(uname -s)" = Darwin ] && command -v brew >/dev/null 2>&1; then
    install_macos
else
    cat >&2 <<LIST
install-deps: no known package manager here; install these yourself, then run again:
  Debian/Ubuntu: $(echo $(packages_for debian | sed 's|/.*||'))
  Fedora:        $(echo $(packages_for fedora))
  Arch:          $(echo $(packages_for arch))
  macOS (brew):  $(echo $(packages_for macos))
LIST
    exit 1
fi
