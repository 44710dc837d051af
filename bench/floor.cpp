// The measuring stick for the benchmark: the same frame in the same 480 by 320
// window, drawn with nothing between the program and Xlib/GLX. It ends when the
// window is asked to close (WM_DELETE_WINDOW). Not installed.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdio>

namespace {

// Draws the frame orvalen draws, for the default corners.
void drawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(1.0F, 0.0F, 0.0F);
    glVertex3f(-0.5F, -0.5F, 0.0F);
    glColor3f(0.0F, 1.0F, 0.0F);
    glVertex3f(0.5F, -0.5F, 0.0F);
    glColor3f(0.0F, 0.0F, 1.0F);
    glVertex3f(0.0F, 0.5F, 0.0F);
    glEnd();
    glFlush();
}

// Handles the pending events without waiting; false once the window is to close.
bool pollEvents(Display *display, Atom deleteWindow)
{
    bool open = true;
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            open = false;
    }
    return open;
}

} // namespace

// Opens the window with a double-buffered RGBA context, as GLFW's defaults ask
// for, and redraws until it is closed.
int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        (void)std::fputs("floor: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    // clang-format off
    const std::array<int, 21> attributes{
        GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
        GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    // clang-format on
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(display, screen, attributes.data(), &count);
    if (configs == nullptr || count == 0) {
        (void)std::fputs("floor: no suitable GLX framebuffer configuration\n", stderr);
        return 1;
    }
    GLXFBConfig config = configs[0];
    XFree(static_cast<void *>(configs));
    XVisualInfo *visual = glXGetVisualFromFBConfig(display, config);

    const Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(display, root, 0, 0, 480, 320, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWEventMask, &windowAttributes);
    XFree(visual);
    XStoreName(display, window, "Orvalen");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);

    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    glXMakeCurrent(display, window, context);
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);

    while (pollEvents(display, deleteWindow)) {
        drawFrame();
        glXSwapBuffers(display, window);
    }

    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
