// What the suite's cases share: the window's size as the program promises
// it, its units, and how long a case waits for each kind of thing. A wait is a bound,
// never a pace: a case goes on as soon as what it waits for has come, so a
// bound is generous, for a start under qemu or Wine or on a software GL.
#pragma once

#include "process.hpp"

namespace testsupport {

// The window's size in screen units.
constexpr int windowWidth = 480;
constexpr int windowHeight = 320;

// Screen units per unit of normalised device coordinates, across and up: the
// window spans -1 to 1 on each axis.
constexpr double unitsAcross = windowWidth / 2.0;
constexpr double unitsUp = windowHeight / 2.0;

// For the program's window to be mapped, or its first picture to show.
constexpr milliseconds windowWait(30000);

// For a helper program to finish (a screenshot, a desktop's command, D-Bus),
// or a desktop or an X server to come up.
constexpr milliseconds commandWait(15000);

// For a build or packaging tool to finish (cmake --install, dpkg, man,
// objdump), which a busy machine or an emulator slows.
constexpr milliseconds toolWait(60000);

// For the program to end once its window was closed or its display went away.
constexpr milliseconds endWait(15000);

} // namespace testsupport
