// Takes the README's picture: runs orvalen in a private X server, waits for the
// triangle, writes the window's pixels to a PNG and closes the window.
//   orvalen_screenshot ORVALEN OUT.png X1 Y1 X2 Y2 X3 Y3
#include "facts.hpp"
#include "picture.hpp"
#include "png.hpp"
#include "process.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <cstdio>
#include <cstdlib>

using namespace testsupport;

// Shoots the window and reports any failure on standard error.
int main(int argc, char *argv[])
{
    if (argc != 9) {
        (void)std::fputs("usage: orvalen_screenshot ORVALEN OUT.png x1 y1 x2 y2 x3 y3\n", stderr);
        return 2;
    }
    Corners corners{};
    std::vector<std::string> command{argv[1]};
    for (int i = 0; i < 6; ++i) {
        corners[static_cast<std::size_t>(i)] = std::strtod(argv[i + 3], nullptr);
        command.emplace_back(argv[i + 3]);
    }

    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(spawn(command, x11Environment(server)));
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
    if (!window) {
        (void)std::fprintf(stderr, "orvalen_screenshot: no window: %s", readErr(orvalen.child).c_str());
        return 1;
    }
    const Viewport viewport{0, 0, windowWidth, windowHeight};
    const Image image = captureUntil(x.get(), *window, windowWait, [&](const Image &shot) {
        return compareWithTriangle(shot, corners, viewport, 6).mismatches == 0;
    });
    if (compareWithTriangle(image, corners, viewport, 6).mismatches != 0 || !writePng(image, argv[2])) {
        (void)std::fputs("orvalen_screenshot: the window did not show the triangle\n", stderr);
        return 1;
    }
    requestClose(x.get(), *window);
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    return ending && ending->exited && ending->status == 0 ? 0 : 1;
}
