// The program's exit statuses, which scripts that start it rely on. Mostly
// main returns them; Xlib's handlers and the browser's loop end the program
// where they are, as they cannot return to it.
#pragma once

constexpr int statusShownAndClosed = 0; // the window was shown and closed by its user
constexpr int statusNoWindow = 1;       // no window opened, or its display or window was lost
constexpr int statusUsage = 255;        // not six arguments
