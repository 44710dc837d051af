// The table of desktops, a row each, from their own files.
#include "desktop.hpp"

#include "kwin.hpp"
#include "mutter.hpp"
#include "sway.hpp"
#include "weston.hpp"

namespace testsupport {

namespace {

// sway with its windows in tiles, or floating.
Compositor startSwayTiled(double scale, bool xwayland)
{
    return startSway(scale, SwayLayout::tiled, xwayland);
}
Compositor startSwayFloating(double scale, bool xwayland)
{
    return startSway(scale, SwayLayout::floating, xwayland);
}

// mutter closes the focused window, which the program's is.
bool closeOnMutter(const Compositor &mutter, pid_t /*pid*/) { return mutterClose(mutter); }

} // namespace

std::vector<Desktop> desktops()
{
    // Name, identifier, why not, start, shoot, close a Wayland window, close an
    // X11 window, output scale, placement, X11 frame overlap, title bars left to
    // clients, scales.
    return {
        {"weston",
         "Weston",
         whyNoWeston,
         startWeston,
         westonScreenshot,
         nullptr,
         closeThroughXwayland,
         nullptr,
         Placement::framed,
         0,
         true,
         {1, 2}},
        {"sway tiled",
         "SwayTiled",
         whyNoSway,
         startSwayTiled,
         grimScreenshot,
         swayClose,
         swayClose,
         nullptr,
         Placement::tiled,
         0,
         false,
         {1, 1.5, 2}},
        {"sway floating",
         "SwayFloating",
         whyNoSway,
         startSwayFloating,
         grimScreenshot,
         swayClose,
         swayClose,
         nullptr,
         Placement::floating,
         0,
         false,
         {1, 1.5, 2}},
        {"KWin",
         "KWin",
         whyNoKwin,
         startKwin,
         hostScreenshot,
         kwinClose,
         kwinClose,
         kwinOutputScale,
         Placement::framed,
         0,
         false,
         {1, 1.5, 2}},
        // mutter draws a line of its frame over an X11 window's edge.
        {"mutter",
         "Mutter",
         whyNoMutter,
         startMutter,
         mutterScreenshot,
         closeOnMutter,
         closeOnMutter,
         mutterOutputScale,
         Placement::framed,
         1,
         false,
         {1, 1.5, 2}},
    };
}

} // namespace testsupport
