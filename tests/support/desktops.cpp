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
        westonDesktop(),
        swayDesktop(SwayLayout::tiled),
        swayDesktop(SwayLayout::floating),
        kwinDesktop(),
        mutterDesktop(),
    };
}

} // namespace testsupport
