// The window probe on Xlib. X errors, such as a window that vanished between two
// requests, are ignored here and show up as empty answers instead.
#include "window_probe.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Finds, reads and manipulates windows through one Xlib connection, which an XLink wraps and its
// deleter closes. connectTo has to come first: it installs the error handler that turns a failed
// request into a zero or null result, which the queries then pass on as an empty answer. Functions
// that change something end with XSync, so the server has processed their requests on return.
// Window creation is counted from the connection's own event queue, so watchWindowCreation and
// createdWindowCount must be given the same link.
struct XLink {
    Display *display;
};

void XLinkCloser::operator()(XLink *link) const
{
    // The display is closed first, because its pointer lives in the wrapper that the next line
    // frees.
    XCloseDisplay(link->display);
    std::default_delete<XLink>()(link);
}

namespace {

// Ignores X errors: Xlib's default handler would end the test process.
int ignoreXError(Display * /*display*/, XErrorEvent * /*error*/) { return 0; }

// The window's title, from _NET_WM_NAME or else WM_NAME.
std::string titleOf(Display *display, WindowId window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::string title;
    // The length is counted in 32-bit units, so at most 4096 bytes of title are read. Success
    // alone proves little: a window without the property also gives Success, with type None, hence
    // the check of the type.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr && type == utf8)
        title.assign(reinterpret_cast<const char *>(data), count);
    // Xlib may hand over data even when the type did not match, so it is freed outside the branch
    // above.
    if (data != nullptr)
        XFree(data);
    if (!title.empty())
        return title;
    char *name = nullptr;
    // Reached when _NET_WM_NAME is absent, of another type or empty.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// Searches the tree from window down, parents before children, for a mapped
// window with this title.
std::optional<Window> searchBelow(Display *display, Window top, const std::string &title)
{
    // An explicit stack makes this a depth-first search; the last window pushed is the next one
    // looked at.
    std::vector<Window> pending{top};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        XWindowAttributes attributes{};
        // IsViewable means that the window and its ancestors are all mapped. A window that
        // vanished gives 0 here, and its title is not asked for. A window that fails the test
        // still has its children searched.
        if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            titleOf(display, window) == title)
            return window;
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            continue;
        // Pushed in reverse, so that the first child is searched first.
        for (unsigned int i = count; i > 0; --i)
            pending.push_back(children[i - 1]);
        if (children != nullptr)
            XFree(children);
    }
    return std::nullopt;
}

// The number of trailing zero bits of a colour mask: where its channel starts.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    // Without the test for zero, an empty mask would loop forever; it gives 0 instead. For 0xff00,
    // eight shifts reach the first set bit, so the result is 8.
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1U;
        ++shift;
    }
    return shift;
}

} // namespace

XConnection connectTo(const std::string &display)
{
    // The handler is global to the process, so it also covers connections opened elsewhere in it.
    XSetErrorHandler(ignoreXError);
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        throw std::runtime_error("cannot connect to X display " + display);
    return XConnection(new XLink{connection});
}

std::optional<WindowId> findWindow(XLink *link, const std::string &title)
{
    Display *display = link->display;
    return searchBelow(display, DefaultRootWindow(display), title);
}

std::optional<WindowId> waitForWindow(XLink *link, const std::string &title, milliseconds timeout)
{
    std::optional<WindowId> window;
    // The lambda stores each attempt in window, so the match found last is returned without
    // another search; after a timeout it is empty.
    waitUntil(timeout, [&] { return (window = findWindow(link, title)).has_value(); });
    return window;
}

bool windowExists(XLink *link, WindowId window)
{
    Display *display = link->display;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

Size windowSize(XLink *link, WindowId window)
{
    Display *display = link->display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    return {attributes.width, attributes.height};
}

WindowId rootWindow(XLink *link) { return DefaultRootWindow(link->display); }

Image capture(XLink *link, WindowId window)
{
    Display *display = link->display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0)
        return {};
    // XGetImage fails for a window that is unmapped or lies partly off the screen, even though its
    // attributes could be read; that too gives an empty image.
    XImage *ximage = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (ximage == nullptr)
        return {};
    const Visual *visual = attributes.visual;
    const int redShift = shiftOf(visual->red_mask);
    const int greenShift = shiftOf(visual->green_mask);
    const int blueShift = shiftOf(visual->blue_mask);
    Image image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(ximage, x, y);
            // With a red mask of 0xff0000, the pixel 0x336699 gives 0x33, or 51. Channels are not
            // stretched to eight bits: a five-bit one ends at 31. Alpha is fixed at 255, since the
            // visual's masks describe red, green and blue only.
            image.pixels.push_back({static_cast<int>((p & visual->red_mask) >> redShift),
                                    static_cast<int>((p & visual->green_mask) >> greenShift),
                                    static_cast<int>((p & visual->blue_mask) >> blueShift), 255});
        }
    }
    XDestroyImage(ximage);
    return image;
}

Image captureUntil(XLink *link, WindowId window, milliseconds timeout,
                   const std::function<bool(const Image &)> &check)
{
    Image image;
    // The check also receives the empty image of a failed capture, so it must cope with one that
    // has no pixels.
    const auto shown = [&] { return check(image = capture(link, window)); };
    waitUntil(timeout, shown, milliseconds(50));
    return image;
}

void fillWindow(XLink *link, WindowId window, Rgba colour)
{
    Display *display = link->display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return;
    const Visual *visual = attributes.visual;
    // The reverse of the unpacking in capture: 255 under the mask 0xff00 becomes 0xff00, and bits
    // that do not fit the channel are cut off.
    const auto place = [](int value, unsigned long mask) {
        return (static_cast<unsigned long>(value) << static_cast<unsigned>(shiftOf(mask))) & mask;
    };
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc,
                   place(colour.r, visual->red_mask) | place(colour.g, visual->green_mask) |
                       place(colour.b, visual->blue_mask));
    XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(attributes.width),
                   static_cast<unsigned>(attributes.height));
    XFreeGC(display, gc);
    XSync(display, False);
}

void requestClose(XLink *link, WindowId window)
{
    Display *display = link->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Without the round trip the message may still sit in Xlib's queue when we return.
    XSync(display, False);
}

void destroyWindow(XLink *link, WindowId window)
{
    XDestroyWindow(link->display, window);
    XSync(link->display, False);
}

void resizeWindow(XLink *link, WindowId window, int width, int height)
{
    Display *display = link->display;
    // A window manager that redirects such requests receives this one instead, so the size may
    // still be unchanged after the sync.
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

void syncWith(XLink *link) { XSync(link->display, False); }

void publishXftDpi(XLink *link, int dpi)
{
    Display *display = link->display;
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    // Replaces the whole property, so any other resources published there are lost. For 192 the
    // text is "Xft.dpi:", a tab, "192" and a newline, sent without a terminating zero.
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display, False);
}

void movePointer(XLink *link, int x, int y)
{
    Display *display = link->display;
    // No source window is given, so the move is unconditional; with the root as destination, x and
    // y are absolute.
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

void watchWindowCreation(XLink *link)
{
    Display *display = link->display;
    // Reports direct children of the root only, not windows created inside others. It replaces the
    // event mask this connection had on the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

int createdWindowCount(XLink *link)
{
    Display *display = link->display;
    // The round trip brings in events for windows already created; False keeps them in the queue.
    XSync(display, False);
    int count = 0;
    // Empties the queue, so a second call counts only what came after the first. Events of other
    // types are dropped.
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == CreateNotify)
            ++count;
    }
    return count;
}

bool waitUntilWindowsAreManaged(XLink *link, milliseconds timeout)
{
    Display *display = link->display;
    const Window root = DefaultRootWindow(display);
    // A direct child of the root, so on a connection that watches window creation it is counted as
    // well.
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    const bool managed = waitUntil(timeout, [&] {
        Window top = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        // The query must succeed before parent is compared: after a failure it would still be 0,
        // which differs from the root and would pass for a frame.
        const bool reparented =
            XQueryTree(display, probe, &top, &parent, &children, &count) != 0 && parent != root;
        if (children != nullptr)
            XFree(children);
        return reparented;
    });
    // Runs after a timeout too, so the probe window does not stay on the display.
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}

} // namespace testsupport
