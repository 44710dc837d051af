// Scratch folders for the tests: removed with everything in them when dropped,
// a private home inside one for the programs a test starts, and a form of a
// library's path that LD_PRELOAD cannot split.
#pragma once

#include "guard.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under /tmp, mode 0700; empty path when none could be made.
// A guard (guard.hpp) removes it should this process end without its
// destructor.
struct ScratchDir {
    std::filesystem::path path;
    Guard guard;
    explicit ScratchDir(const std::string &purpose = "scratch");
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir(ScratchDir &&) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    ScratchDir &operator=(ScratchDir &&) = delete;
    ~ScratchDir();
};

// HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME inside the folder, made there, so
// that what a program keeps for its user (Mesa's shader cache, openbox's log,
// Wine's settings) stays out of the user's own home.
std::vector<std::string> privateHome(const ScratchDir &dir);

// The XDG_CONFIG_HOME that privateHome gives, for a test to put a program's
// settings there before it starts.
std::filesystem::path privateConfigHome(const ScratchDir &dir);

// The LD_PRELOAD entry for a library. The loader splits the variable at spaces
// and colons with no way to quote them, so a path holding either is reached
// through a link of that name in dir, whose own path has neither.
std::string preloadEntry(const std::string &library, const ScratchDir &dir);

} // namespace testsupport
