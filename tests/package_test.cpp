// The Debian package that cpack made (the deb fixture): what it depends on, and
// its binary, unpacked into a scratch root, opening and closing its window in a
// private X server.
#include "desktop_system.hpp"
#include "facts.hpp"
#include "orvalen.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The one .deb in the package folder, or nothing.
std::string packagePath()
{
    std::error_code error;
    const fs::directory_iterator entries(ORVALEN_PACKAGE_DIR, error);
    const auto deb = std::find_if(fs::begin(entries), fs::end(entries), [](const fs::directory_entry &entry) {
        return entry.path().extension() == ".deb";
    });
    return deb == fs::end(entries) ? std::string() : deb->path().string();
}

// The value of one field of the package's control file.
std::string controlField(const std::string &package, const std::string &field)
{
    const RunResult result = run({"dpkg-deb", "-f", package, field}, environmentWith({}, {}), toolWait);
    return result.ending.status == 0 ? result.out : std::string();
}

// The field's first line, without dpkg-deb's line break.
std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// A Debian architecture as an ELF header tells it: its class (EI_CLASS, 1 for
// 32 bits, 2 for 64), byte order (EI_DATA, 1 little-endian, 2 big), machine
// (e_machine), and for 32-bit ARM whether it passes floats in registers (the
// hard-float flag of e_flags), which is armhf's ABI and not armel's.
struct ElfArchitecture {
    unsigned elfClass;
    unsigned byteOrder;
    unsigned machine;
    bool hardFloat;
    // cppcheck-suppress unusedStructMember ; read through find_if's result
    const char *debian;
};

constexpr std::array<ElfArchitecture, 8> elfArchitectures{{
    {2, 1, 62, false, "amd64"},    // EM_X86_64
    {2, 1, 183, false, "arm64"},   // EM_AARCH64
    {1, 1, 40, false, "armel"},    // EM_ARM
    {1, 1, 40, true, "armhf"},     // EM_ARM, EF_ARM_ABI_FLOAT_HARD
    {1, 1, 3, false, "i386"},      // EM_386
    {2, 1, 21, false, "ppc64el"},  // EM_PPC64
    {2, 1, 243, false, "riscv64"}, // EM_RISCV
    {2, 2, 22, false, "s390x"},    // EM_S390
}};

// The Debian architecture that an ELF program was built for, from its header,
// or nothing for another file or machine.
std::string debianArchitectureOf(const fs::path &program)
{
    std::ifstream file(program, std::ios::binary);
    std::array<char, 52> header{}; // ELF32's whole header, and ELF64's up to e_flags
    file.read(header.data(), header.size());
    const auto byte = [&header](std::size_t index) { return static_cast<unsigned char>(header.at(index)); };
    if (!file || byte(0) != 0x7f || byte(1) != 'E' || byte(2) != 'L' || byte(3) != 'F')
        return {};
    const unsigned elfClass = byte(4);
    const unsigned byteOrder = byte(5);
    // A number of the header's in its own byte order.
    const auto number = [&](std::size_t at, std::size_t size) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(byte(at + (byteOrder == 1 ? i : size - 1 - i))) << (8 * i);
        return value;
    };
    const unsigned machine = number(18, 2);
    constexpr std::uint32_t floatHard = 0x400; // EF_ARM_ABI_FLOAT_HARD
    const bool hardFloat = machine == 40 && (number(elfClass == 1 ? 36 : 48, 4) & floatHard) != 0;
    const auto *known =
        std::find_if(elfArchitectures.begin(), elfArchitectures.end(), [&](const ElfArchitecture &row) {
            return row.elfClass == elfClass && row.byteOrder == byteOrder && row.machine == machine &&
                   row.hardFloat == hardFloat;
        });
    return known == elfArchitectures.end() ? std::string() : std::string(known->debian);
}

// A folder beside the package, named for this process, to unpack it into.
fs::path unpackFolder() { return fs::path(ORVALEN_PACKAGE_DIR) / ("root-" + std::to_string(getpid())); }

// Unpacks the package into a fresh folder.
void unpack(const std::string &package, const fs::path &root)
{
    fs::remove_all(root);
    const RunResult unpacked = run({"dpkg", "-x", package, root.string()}, environmentWith({}, {}), toolWait);
    EXPECT_EQ(unpacked.ending.status, 0) << unpacked.err;
}

// Finds the package cpack made, or skips where dpkg cannot look at it.
class DebianPackage : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!isOnPath("dpkg-deb"))
            GTEST_SKIP() << "dpkg-deb is not installed (not Debian?)";
        package = packagePath();
        ASSERT_FALSE(package.empty()) << "no .deb in " << ORVALEN_PACKAGE_DIR;
    }

    std::string package; // the .deb's path
};

TEST_F(DebianPackage, IsNamedForItsVersionAndArchitecture)
{
    const std::string name =
        "orvalen_" ORVALEN_VERSION "_" + firstLine(controlField(package, "Architecture")) + ".deb";
    EXPECT_EQ(fs::path(package).filename().string(), name);
}

// A cross-built package is for the machine its program runs on (armhf, say),
// not for the one that built it.
TEST_F(DebianPackage, IsForTheArchitectureOfItsProgram)
{
    const fs::path root = unpackFolder();
    unpack(package, root);
    const std::string built = debianArchitectureOf(root / "usr/bin/orvalen");
    EXPECT_FALSE(built.empty()) << "usr/bin/orvalen is a program of no Debian architecture known here";
    EXPECT_EQ(firstLine(controlField(package, "Architecture")), built);
    fs::remove_all(root);
}

// On GLFW 3.3 either of Debian's two builds of it will do; from 3.4 on,
// libglfw3 is both, and the program calls 3.4's platform functions there.
TEST_F(DebianPackage, DependsOnTheGlfwItNeedsAndOnOpenGl)
{
    const std::string depends = controlField(package, "Depends");
    if (ORVALEN_GLFW_MINOR >= 4) {
        EXPECT_NE(depends.find("libglfw3 (>= 3.4)"), std::string::npos) << depends;
        EXPECT_EQ(depends.find("libglfw3-wayland"), std::string::npos) << depends;
    } else {
        EXPECT_NE(depends.find("libglfw3 (>= 3.3) | libglfw3-wayland (>= 3.3)"), std::string::npos)
            << depends;
    }
    // GLVND's OpenGL library, which OpenGL::GL links.
    EXPECT_NE(depends.find("libopengl0"), std::string::npos) << depends;
    // The C and C++ libraries, at the versions whose symbols the program uses.
    EXPECT_NE(depends.find("libc6 (>= 2."), std::string::npos) << depends;
    EXPECT_NE(depends.find("libstdc++6 (>= "), std::string::npos) << depends;
}

// Built on GLFW 3.4, whose Wayland title bar libdecor's plugins draw, the
// package recommends one; built on 3.3 it has no need to.
TEST_F(DebianPackage, RecommendsATitleBarPluginWhereGlfwUsesLibdecor)
{
    // dpkg-deb ends a field with a line break, and Debian 12's gives one for a missing field too.
    std::string recommends = controlField(package, "Recommends");
    while (!recommends.empty() && recommends.back() == '\n')
        recommends.pop_back();
    if (ORVALEN_GLFW_MINOR >= 4) {
        EXPECT_EQ(recommends, "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1");
    } else {
        EXPECT_EQ(recommends, "");
    }
}

// Debian's own checks of a package: a copyright file, a changelog, a gzipped
// man page, a description that fits, and the rest of its policy.
TEST_F(DebianPackage, PassesLintianWithoutErrorsOrWarnings)
{
    if (const std::string why = whyMissing({"lintian"}); !why.empty())
        GTEST_SKIP() << why;
    // lintian leaves a cache of what it read (mldbm-elf-*) in TMPDIR.
    const ScratchDir scratch("lintian");
    const RunResult lint =
        runFromDesktopSystem({"lintian", "--fail-on", "error,warning", package},
                             environmentWith({"TMPDIR=" + scratch.path.string()}, {}), milliseconds(120000));
    ASSERT_FALSE(lint.timedOut);
    EXPECT_EQ(lint.ending.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out, "");
}

TEST_F(DebianPackage, InstalledBinaryOpensAndClosesItsWindow)
{
    if (const std::string why = whyMissing({"Xvfb"}); !why.empty())
        GTEST_SKIP() << why;
    const fs::path root = unpackFolder();
    unpack(package, root);
    const fs::path program = root / "usr/bin/orvalen";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    EXPECT_TRUE(fs::is_regular_file(root / "usr/share/man/man1/orvalen.1.gz"));

    const XServer server = startXServer();
    const XConnection x = connectTo(server.display);
    Process orvalen(spawn(programCommand(program.string(), {"-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"}),
                          x11Environment(server)));
    const std::optional<WindowId> window = waitForWindow(x.get(), "Orvalen", windowWait);
    ASSERT_TRUE(window.has_value()) << readErr(orvalen.child);
    const Size size = windowSize(x.get(), *window);
    EXPECT_EQ(size.width, windowWidth);
    EXPECT_EQ(size.height, windowHeight);

    requestClose(x.get(), *window);
    const std::optional<Ending> ending = waitFor(orvalen.child, endWait);
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 0);
    fs::remove_all(root);
}

} // namespace
