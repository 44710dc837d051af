// Starting the program natively or under Wine: orvalen.exe is
// ORVALEN_WINDOWS_EXE and the shared prefix ORVALEN_WINE_PREFIX, both set by
// CMake; the prefix is made by the wine_prefix fixture (wine-prefix.sh).
#include "launcher.hpp"

#include "desktop_system.hpp"
#include "orvalen.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr const char *exe = ORVALEN_WINDOWS_EXE;
constexpr const char *winePrefix = ORVALEN_WINE_PREFIX;
constexpr milliseconds wineTimeout(30000);
constexpr const char *logPixelsKey = "HKEY_CURRENT_USER\\Control Panel\\Desktop";

// The environment for Wine on top of env: the shared prefix, 64-bit, quiet,
// no TMPDIR, with which Wine 10 (Debian 13) aborts at start, and Wine's XInput
// DLLs off. GLFW 3.3 (the .exe's GLFW on Debian 12) asks XInput for gamepads
// in glfwInit, which starts a thread in Wine 8's xinput1_4.dll, and unloads
// the DLL in glfwTerminate. Wine 8 can unmap it before that thread has left
// it, and a few runs in a thousand then end in a page fault inside the DLL,
// after the window has closed. The program reads no gamepads, and GLFW goes
// on without XInput.
std::vector<std::string> wineEnvironment(std::vector<std::string> env)
{
    const std::string prefix = winePrefix;
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string &entry) { return entry.rfind("TMPDIR=", 0) == 0; }),
              env.end());
    env.insert(env.end(), {"WINEPREFIX=" + prefix, "WINEARCH=win64", "WINEDEBUG=-all",
                           "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d;"
                           "xinput1_1,xinput1_2,xinput1_3,xinput1_4,xinput9_1_0=d"});
    return env;
}

// Removes the folder that wineserver kept its socket in, once it has ended:
// server-DEV-INODE, named for the prefix, which Wine leaves behind in
// /run/user/UID/wine where there is such a folder and otherwise in a
// /tmp/wine-XXXXXX, removed too when that is then empty.
void removeWineServerFolder()
{
    struct stat prefix = {};
    if (stat(winePrefix, &prefix) != 0)
        return;
    std::ostringstream name;
    name << "server-" << std::hex << static_cast<unsigned long long>(prefix.st_dev) << '-'
         << static_cast<unsigned long long>(prefix.st_ino);
    std::vector<fs::path> roots{fs::path("/run/user") / std::to_string(getuid()) / "wine"};
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator("/tmp", error))
        if (entry.path().filename().string().rfind("wine-", 0) == 0)
            roots.push_back(entry.path());
    for (const fs::path &root : roots) {
        if (fs::remove_all(root / name.str(), error) > 0 && fs::is_empty(root, error))
            fs::remove(root, error);
    }
}

// Waits for the prefix's wineserver to end, and kills it if it outlasts
// wineTimeout. Every Wine process that the suite starts waits so first, and so
// starts a server of its own: Debian's wineserver shuts down as soon as its
// last program has ended (its wrapper starts it with -p0), and a program that
// connects while it closes its socket is cut off before it has started ("wine
// client error:0: recvmsg: Connection reset by peer") and ends with status 1.
void waitForWineServer(const std::vector<std::string> &env)
{
    if (run({"wineserver", "-w"}, env, wineTimeout).timedOut)
        (void)run({"wineserver", "-k"}, env, milliseconds(10000));
}

// Runs a Wine command to its end, on a wineserver of its own.
RunResult runWine(const Launch &launch, std::vector<std::string> command)
{
    waitForWineServer(launch.env);
    return run(std::move(command), launch.env, wineTimeout);
}

} // namespace

void PrintTo(Launcher launcher, std::ostream *out)
{
    *out << (launcher == Launcher::wine ? "Wine" : "native");
}

std::vector<Launcher> bothLaunchers() { return {Launcher::native, Launcher::wine}; }

std::string launcherSuffix(Launcher launcher) { return launcher == Launcher::wine ? "OnWine" : ""; }

std::string whyCannotLaunch(Launcher launcher, const std::vector<std::string> &programs)
{
    if (std::string why = whyMissing(programs); !why.empty() || launcher == Launcher::native)
        return why;
    if (!fs::exists(exe))
        return std::string(exe) + " is not built (scripts/build-windows.sh builds it)";
    if (!isOnPath("wine") || !isOnPath("wineserver"))
        return "wine is not installed (scripts/build-windows.sh installs it)";
    if (!fs::exists(std::string(winePrefix) + "/system.reg"))
        return std::string("no Wine prefix at ") + winePrefix;
    return {};
}

Launch::Launch(Launcher launcher, std::vector<std::string> environment)
    : launcher(launcher), env(std::move(environment))
{
    if (launcher == Launcher::wine)
        env = wineEnvironment(env);
}

Launch::~Launch()
{
    if (launcher != Launcher::wine)
        return;
    waitForWineServer(env);
    removeWineServerFolder();
}

Child startProgram(const Launch &launch, std::vector<std::string> arguments)
{
    if (launch.launcher == Launcher::native)
        return spawn(orvalenCommand(std::move(arguments)), launch.env);
    waitForWineServer(launch.env);
    arguments.insert(arguments.begin(), {"wine", exe});
    return spawn(std::move(arguments), launch.env);
}

std::string asLines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

PublishedScale::PublishedScale(const Launch &launch, XLink *x, int dpi) : launch(launch)
{
    if (launch.launcher == Launcher::native) {
        publishXftDpi(x, dpi);
        return;
    }
    const RunResult set = runWine(launch, {"wine", "reg", "add", logPixelsKey, "/v", "LogPixels", "/t",
                                           "REG_DWORD", "/d", std::to_string(dpi), "/f"});
    if (set.timedOut || set.ending.status != 0)
        throw std::runtime_error("wine reg could not set LogPixels: " + set.err);
}

PublishedScale::~PublishedScale()
{
    if (launch.launcher == Launcher::wine)
        (void)runWine(launch, {"wine", "reg", "delete", logPixelsKey, "/v", "LogPixels", "/f"});
}

} // namespace testsupport
