// Scratch folders through mkdtemp, removed recursively.
#include "scratch.hpp"

#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

ScratchDir::ScratchDir(const std::string &purpose)
{
    // /tmp rather than TMPDIR: these paths go into variables that split at spaces.
    std::string name = "/tmp/orvalen-" + purpose + "-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) {
        path = name;
        guard = Guard(guardFolder(name));
    }
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The error code overload reports a failed removal instead of throwing, as an exception
    // leaving a destructor would end the test program.
    if (!path.empty())
        fs::remove_all(path, ignored);
    // The guard, which has nothing left to do, is dismissed after this.
}

std::vector<std::string> privateHome(const ScratchDir &dir)
{
    const fs::path home = dir.path / "home";
    std::error_code ignored;
    fs::create_directories(home / ".cache", ignored);
    fs::create_directories(privateConfigHome(dir), ignored);
    return {"HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_CONFIG_HOME=" + privateConfigHome(dir).string()};
}

fs::path privateConfigHome(const ScratchDir &dir) { return dir.path / "home" / ".config"; }

std::string preloadEntry(const std::string &library, const ScratchDir &dir)
{
    if (library.find_first_of(" :") == std::string::npos)
        return "LD_PRELOAD=" + library;
    // For "/opt/my libs/libx.so" the entry names libx.so inside dir, a link to the real file.
    const fs::path link = dir.path / fs::path(library).filename();
    std::error_code ignored;
    // A link left by an earlier call for the same file name would make create_symlink throw.
    fs::remove(link, ignored);
    fs::create_symlink(library, link);
    return "LD_PRELOAD=" + link.string();
}

} // namespace testsupport
