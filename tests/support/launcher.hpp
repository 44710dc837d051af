// How a case starts the program: the orvalen built here, or orvalen.exe,
// cross-built for Windows (scripts/build-windows.sh), under Wine in the
// suite's Wine prefix. The command-line and window tables take the launcher
// as a column; Wine's windows are X windows, so the window probe reads them
// as it reads any other.
#pragma once

#include "process.hpp"
#include "window_probe.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

enum class Launcher : std::uint8_t { native, wine };

// Prints the launcher as GoogleTest shows a case: "native" or "Wine".
void PrintTo(Launcher launcher, std::ostream *out);

// Both launchers, for a table that runs under each.
std::vector<Launcher> bothLaunchers();

// The end of a case's name for the launcher: nothing natively, "OnWine" under
// Wine, by which CMake gives the Wine cases their own test properties.
std::string launcherSuffix(Launcher launcher);

// Why a case cannot run here with the launcher and these programs besides
// (found as whyMissing finds them): a missing program, and under Wine a
// missing .exe, wine or Wine prefix; nothing when it can.
std::string whyCannotLaunch(Launcher launcher, const std::vector<std::string> &programs);

// The launcher's side of one case, on an environment. Under Wine, the
// environment gains the prefix and Wine's settings, and when the launch is
// dropped, wineserver and the helpers it started are waited for, so that
// none outlives the X server or meets the next case, and the folder of its
// socket is removed.
struct Launch {
    Launcher launcher;
    std::vector<std::string> env;
    Launch(Launcher launcher, std::vector<std::string> environment);
    Launch(const Launch &) = delete;
    Launch(Launch &&) = delete;
    Launch &operator=(const Launch &) = delete;
    Launch &operator=(Launch &&) = delete;
    ~Launch();
};

// Starts the program with these arguments, the launch's way, in its environment;
// under Wine once the prefix's wineserver has ended, so that it starts its own.
Child startProgram(const Launch &launch, std::vector<std::string> arguments);

// The program's output as lines ending in \n: Wine's console ends them with \r\n.
std::string asLines(std::string text);

// Publishes the display's scale as its system does for the launcher's
// program, as a DPI (96 is 100%): natively Xft.dpi on the X server, under
// Wine Windows' display scaling (LogPixels) in the prefix, put back to Wine's
// default when dropped. Each change, like the program, runs on a wineserver
// of its own.
struct PublishedScale {
    const Launch &launch;
    PublishedScale(const Launch &launch, XLink *x, int dpi);
    PublishedScale(const PublishedScale &) = delete;
    PublishedScale(PublishedScale &&) = delete;
    PublishedScale &operator=(const PublishedScale &) = delete;
    PublishedScale &operator=(PublishedScale &&) = delete;
    ~PublishedScale();
};

} // namespace testsupport
