#!/bin/sh
# Installs everything that building and testing Orvalen need, from the compiler up.
# On Debian and Ubuntu it installs what is missing through apt-get; elsewhere it
# names the packages to install and leaves the system alone.
set -eu

# Build: compilers, CMake, GLFW and OpenGL. Tests: GoogleTest, Xlib for the window
# probe, a private X server with Mesa's software renderer, a window manager, and
# for the Wayland cases a headless weston with what GLFW's Wayland build loads.
# Checks: clang's sanitizer and libFuzzer runtimes, clang-tidy and cppcheck.
debian_packages="
    cmake make g++ clang pkg-config
    libclang-rt-dev clang-tidy cppcheck
    libglfw3 libglfw3-dev libgl-dev libgl1-mesa-dri
    libgtest-dev libx11-dev libpng-dev
    xvfb openbox wmctrl
    weston libegl1 libegl-mesa0 libwayland-egl1 libwayland-cursor0 libxkbcommon0
"

# Prints the Debian packages of the list that are not installed yet.
missing_debian_packages() {
    for package in $debian_packages; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] || printf '%s\n' "$package"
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

if command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1; then
    missing=$(missing_debian_packages)
    # The Wayland tests download libglfw3-wayland, which needs a current package index.
    if [ -z "$missing" ] && apt-cache show libglfw3-wayland >/dev/null 2>&1; then
        exit 0
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    if [ -n "$missing" ]; then
        echo "install-deps: installing" $missing >&2
        # shellcheck disable=SC2086 # one word per package
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >&2
    fi
    exit 0
fi

cat >&2 <<'LIST'
install-deps: this is not a Debian-based system; install these packages yourself:
  Fedora:         dnf install cmake gcc-c++ clang glfw-devel mesa-libGL-devel gtest-devel libX11-devel libpng-devel xorg-x11-server-Xvfb mesa-dri-drivers openbox wmctrl weston
  Arch:           pacman -S cmake gcc clang glfw mesa gtest libx11 libpng xorg-server-xvfb openbox wmctrl weston
  macOS (brew):   brew install cmake glfw googletest   (the window tests need an X server and are Linux-only)
LIST
