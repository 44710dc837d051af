// Before GLFW 3.4, a GLFW build has one window system: nothing to choose, and
// its own reason is the whole story.
#include "platforms.hpp"

bool chooseX11WhereWaylandCannotBeReached() { return false; }

std::string eachPlatformsReason(const Attempt & /*failed*/, bool /*x11Only*/) { return {}; }
