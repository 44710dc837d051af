// Whether the window closed because its display went away rather than at the
// user's request. Built for X11 (display_lost_x11.cpp) and Wayland
// (display_lost_wayland.cpp) where GLFW may have them, and as nothing where
// it has neither (display_lost_null.cpp); CMake chooses.
#pragma once

// The Wayland connection of GLFW's window, as far as the program can ask it
// for its state: the wl_display, and libwayland's wl_display_get_error and
// wl_display_flush; empty where the window is not on Wayland (X11, Windows,
// the browser).
struct WaylandConnection {
    void *display = nullptr;
    int (*errorOf)(void *display) = nullptr;
    int (*flush)(void *display) = nullptr;
};

// Lets a write to a display connection that has broken fail, so that the
// window system's library reports it, instead of ending the program silently
// by SIGPIPE: Xlib writes to the X server's socket with plain writes, and the
// signal's default action would kill the program when the server has gone.
void surviveBrokenConnections();

// From now on, has an X protocol error or a broken X connection end the
// program with status 1 and one line that says why, in place of Xlib's own
// report (six lines for an error, one without the program's name for a lost
// connection). Only for a window that GLFW opened on X11; nothing elsewhere.
// Called once the window is up: GLFW sets an error handler of its own around
// each piece of its work that may fail (creating the window and its context),
// and then sets the default again (GLFW 3.2 to 3.3.6, at least) or the one
// before (3.3.10); it does no such work once the window is there.
void endOnX11Faults();

// Finds the Wayland connection of the window that GLFW has opened, if any.
WaylandConnection waylandConnection();

// Whether the connection has broken. GLFW's Wayland builds may not notice: when
// the connection breaks while events are still queued (libwayland reads them
// with the end of the stream, as the compositor says goodbye), GLFW's next
// event poll spins for ever trying to dispatch them, so the loop asks first.
bool isDisplayLost(WaylandConnection connection);

// Returns whether the display was lost, after writing the line that says so.
// GLFW's Wayland builds raise every window's close flag when the connection to
// the compositor breaks, as if the user had closed them, and report nothing
// else; an X display that goes away ends the program in Xlib instead. GLFW
// also raises them when a flush of its requests fails, and libwayland does not
// record a failed write as the connection's error (so that the compositor's
// last words can still be read), so the connection is flushed once more here:
// a broken one fails again, as its requests are still waiting. Must be asked
// before glfwTerminate, which closes the connection it asks about.
bool reportIfDisplayLost(WaylandConnection connection);
