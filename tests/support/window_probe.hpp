// Looks at real windows on an X server through Xlib: finds them by title, reads
// their size and pixels, and closes them the way a window manager does.
#pragma once

#include "picture.hpp"
#include "process.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// An open connection to an X server. Xlib's own header is kept out of the tests:
// its macros (None, Bool, Status) clash with other libraries' names.
struct XLink;

// Closes a connection.
struct XLinkCloser {
    void operator()(XLink *link) const;
};

// A connection to an X server, closed when dropped.
using XConnection = std::unique_ptr<XLink, XLinkCloser>;

// An X window's id, as Xlib's Window is; 0 is no window.
using WindowId = unsigned long;

// Connects to the named display; throws when it cannot.
XConnection connectTo(const std::string &display);

// The first window, at any depth below the root, whose title is title.
std::optional<WindowId> findWindow(XLink *link, const std::string &title);

// Waits up to timeout for a window titled title to be mapped.
std::optional<WindowId> waitForWindow(XLink *link, const std::string &title, milliseconds timeout);

// Whether the window still exists on the server.
bool windowExists(XLink *link, WindowId window);

// A window's size in pixels.
struct Size {
    int width = 0;
    int height = 0;
};
Size windowSize(XLink *link, WindowId window);

// Reads the window's pixels back from the server; empty when it has gone.
Image capture(XLink *link, WindowId window);

// The screen's root window, whose capture is the whole screen.
WindowId rootWindow(XLink *link);

// Captures the window until check accepts the image or timeout passes, and
// returns the last image taken.
Image captureUntil(XLink *link, WindowId window, milliseconds timeout,
                   const std::function<bool(const Image &)> &check);

// Paints the whole window in one colour from outside, as another client may: the
// program's next frame must paint over it.
void fillWindow(XLink *link, WindowId window, Rgba colour);

// Asks the window to close with a WM_DELETE_WINDOW client message, as a window
// manager does when the user clicks the close button.
void requestClose(XLink *link, WindowId window);

// Resizes the window as a user or window manager would, and waits for the server.
void resizeWindow(XLink *link, WindowId window, int width, int height);

// Destroys the window from this connection, as some window managers and tools
// (xdotool windowclose) do, and waits until the server has done it.
void destroyWindow(XLink *link, WindowId window);

// Waits until the server has handled everything sent to it so far.
void syncWith(XLink *link);

// Starts noting every window created on the display from now on.
void watchWindowCreation(XLink *link);

// How many windows were created since watchWindowCreation.
int createdWindowCount(XLink *link);

// Publishes the display's scale as the X resource Xft.dpi, as HiDPI desktops
// (GNOME among them) do: 96 is unscaled, 192 twice that. Clients read it as they
// connect.
void publishXftDpi(XLink *link, int dpi);

// Moves the pointer to (x, y) on the root window, as a user moving the mouse would.
void movePointer(XLink *link, int x, int y);

// Waits up to timeout until a window manager manages new windows: until it has
// framed (reparented) a small window of the caller's own, which then goes.
// Announcing itself is not enough: openbox does that early in its start-up,
// before it handles any request, and the rest can take a while on a busy
// machine.
bool waitUntilWindowsAreManaged(XLink *link, milliseconds timeout);

} // namespace testsupport
