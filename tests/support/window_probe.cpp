// The window probe on Xlib. X errors, such as a window that vanished between two
// requests, are ignored here and show up as empty answers instead.
#include "window_probe.hpp"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace testsupport {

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
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr && type == utf8)
        title.assign(reinterpret_cast<const char *>(data), count);
    if (data != nullptr)
        XFree(data);
    if (!title.empty())
        return title;
    char *name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// Searches the tree below window, depth first, for a mapped window with this title.
std::optional<Window> searchBelow(Display *display, WindowId window, const std::string &title)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
        titleOf(display, window) == title)
        return window;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = searchBelow(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The number of trailing zero bits of a colour mask: where its channel starts.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1U;
        ++shift;
    }
    return shift;
}

} // namespace

XConnection connectTo(const std::string &display)
{
    XSetErrorHandler(ignoreXError);
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        throw std::runtime_error("cannot connect to X display " + display);
    return {connection, XCloseDisplay};
}

std::optional<WindowId> findWindow(Display *display, const std::string &title)
{
    return searchBelow(display, DefaultRootWindow(display), title);
}

std::optional<WindowId> waitForWindow(Display *display, const std::string &title, milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const std::optional<WindowId> window = findWindow(display, title))
            return window;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

bool windowExists(Display *display, WindowId window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

Size windowSize(Display *display, WindowId window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    return {attributes.width, attributes.height};
}

Image capture(Display *display, WindowId window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0)
        return {};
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
            image.pixels.push_back({static_cast<int>((p & visual->red_mask) >> redShift),
                                    static_cast<int>((p & visual->green_mask) >> greenShift),
                                    static_cast<int>((p & visual->blue_mask) >> blueShift), 255});
        }
    }
    XDestroyImage(ximage);
    return image;
}

Image captureUntil(Display *display, WindowId window, milliseconds timeout,
                   const std::function<bool(const Image &)> &check)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Image image = capture(display, window);
    while (!check(image) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(50));
        image = capture(display, window);
    }
    return image;
}

void fillWindow(Display *display, WindowId window, Rgba colour)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return;
    const Visual *visual = attributes.visual;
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

void requestClose(Display *display, WindowId window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Without the round trip the message may still sit in Xlib's queue when we return.
    XSync(display, False);
}

void resizeWindow(Display *display, WindowId window, int width, int height)
{
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

void watchWindowCreation(Display *display)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

int createdWindowCount(Display *display)
{
    XSync(display, False);
    int count = 0;
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == CreateNotify)
            ++count;
    }
    return count;
}

bool hasWindowManager(Display *display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &remaining, &data) == Success &&
                       data != nullptr && count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace testsupport
