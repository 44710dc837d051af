// Installing from the build tree: cmake --install under a scratch prefix puts
// the program, its man page and its README where a Unix user looks for them.
#include "desktop_system.hpp"
#include "facts.hpp"
#include "orvalen.hpp"
#include "process.hpp"
#include "scratch.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

TEST(Install, PutsTheProgramManPageAndReadmeUnderThePrefix)
{
    const ScratchDir prefix("install");
    ASSERT_FALSE(prefix.path.empty());
    const RunResult install =
        run({CMAKE_COMMAND, "--install", PROJECT_BINARY_DIR, "--prefix", prefix.path.string()},
            environmentWith({}, {"DESTDIR"}), toolWait);
    ASSERT_FALSE(install.timedOut);
    ASSERT_EQ(install.ending.status, 0) << install.err;

    const fs::path program = prefix.path / "bin/orvalen";
    EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
    EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/man/man1/orvalen.1.gz"));
    EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/doc/orvalen/README.md"));
    EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/doc/orvalen/copyright"));
    EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/doc/orvalen/changelog.gz"));
    // The README's links to its pictures and documents hold in the installed copy.
    for (const char *linked :
         {"orvalen.png", "orvalen-web.png", "building.md", "testing.md", "performance.md", "platforms.md"})
        EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/doc/orvalen/docs" / linked)) << linked;

    // The installed program is the real one: it answers a wrong call with its usage.
    const RunResult usage =
        run(programCommand(program.string(), {}), environmentWith({}, {}), milliseconds(10000));
    EXPECT_EQ(usage.ending.status, 255);
    EXPECT_NE(usage.err.find("usage: orvalen"), std::string::npos) << usage.err;
}

TEST(ManPage, RendersWithoutWarnings)
{
    if (const std::string why = whyMissing({"man"}); !why.empty())
        GTEST_SKIP() << why;
    const RunResult man = runFromDesktopSystem(
        {"man", "--warnings", "-E", "UTF-8", "-l", std::string(ORVALEN_SOURCE_DIR) + "/docs/orvalen.1"},
        environmentWith({"MANWIDTH=80", "LC_ALL=C.UTF-8"}, {"MANPAGER", "PAGER", "MAN_KEEP_FORMATTING"}),
        toolWait);
    ASSERT_FALSE(man.timedOut);
    EXPECT_EQ(man.ending.status, 0);
    EXPECT_EQ(man.err, "");
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES"})
        EXPECT_NE(man.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    EXPECT_NE(man.out.find("orvalen x1 y1 x2 y2 x3 y3"), std::string::npos);
}

} // namespace
