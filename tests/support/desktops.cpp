// The table of desktops, a row each, made in their own files.
#include "desktop.hpp"

#include "kwin.hpp"
#include "mutter.hpp"
#include "sway.hpp"
#include "weston.hpp"

namespace testsupport {

std::vector<Desktop> desktops()
{
    return {
        westonDesktop(),                   // the reference compositor
        swayDesktop(SwayLayout::tiled),    // wlroots, as sway places windows by default
        swayDesktop(SwayLayout::floating), // wlroots, with the window at its own size
        kwinDesktop(),                     // KDE Plasma's
        mutterDesktop(),                   // GNOME's
    };
}

} // namespace testsupport
