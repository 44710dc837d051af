#!/bin/sh
# Installs everything that building and testing Orvalen need, from the compiler
# up, with the system's own package manager: apt-get on Debian and Ubuntu (the
# systems CI tests), dnf on Fedora, pacman on Arch and Homebrew on macOS (lists
# written down, not tested here). It installs only what is missing; on any
# other system it names what to install and stops.
set -eu

# Build: compilers, CMake, GLFW and OpenGL. Tests: GoogleTest, Xlib for the window
# probe, a private X server with Mesa's software renderer, a window manager, for
# the Wayland cases a headless weston with what GLFW's Wayland build loads, and
# dpkg's tools and man for the package tests. Checks: clang's sanitizer and
# libFuzzer runtimes, clang-tidy, clang-format and cppcheck.
debian_packages="
    cmake make g++ clang pkg-config
    libglfw3 libglfw3-dev libgl-dev libgl1-mesa-dri
    libgtest-dev libx11-dev libpng-dev
    xvfb openbox wmctrl
    weston libegl1 libegl-mesa0 libwayland-egl1 libwayland-cursor0 libxkbcommon0
    dpkg-dev file man-db groff-base
    libclang-rt-dev clang-tidy clang-format cppcheck
"
fedora_packages="cmake make gcc-c++ clang glfw-devel mesa-libGL-devel mesa-dri-drivers gtest-devel
    libX11-devel libpng-devel xorg-x11-server-Xvfb openbox wmctrl weston man-db
    compiler-rt clang-tools-extra cppcheck"
arch_packages="cmake make gcc clang glfw mesa gtest libx11 libpng xorg-server-xvfb openbox wmctrl weston
    man-db compiler-rt cppcheck"
# macOS builds and runs the program; the window tests need Xvfb and are Linux-only.
macos_packages="cmake glfw googletest libpng llvm cppcheck"

# Runs a command as root, through sudo when this is not root already.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Prints the Debian packages of the list that are not installed yet.
missing_debian_packages() {
    for package in $debian_packages; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] || printf '%s\n' "$package"
    done
}

install_debian() {
    missing=$(missing_debian_packages)
    # The Wayland tests download libglfw3-wayland, which needs a current package index.
    if [ -z "$missing" ] && apt-cache show libglfw3-wayland >/dev/null 2>&1; then
        return 0
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    if [ -n "$missing" ]; then
        echo "install-deps: installing" $missing >&2
        # shellcheck disable=SC2086 # one word per package
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >&2
    fi
}

install_fedora() {
    # shellcheck disable=SC2086
    rpm -q $fedora_packages >/dev/null 2>&1 || as_root dnf install -y $fedora_packages >&2
}

install_arch() {
    # shellcheck disable=SC2086
    pacman -T $arch_packages >/dev/null 2>&1 || as_root pacman -S --needed --noconfirm $arch_packages >&2
}

install_macos() {
    for package in $macos_packages; do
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
  Debian/Ubuntu: $(echo $debian_packages)
  Fedora:        $(echo $fedora_packages)
  Arch:          $(echo $arch_packages)
  macOS (brew):  $macos_packages
LIST
    exit 1
fi
