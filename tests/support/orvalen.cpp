// Starting the orvalen of this build tree (ORVALEN_BINARY, set by CMake), through
// the emulator (ORVALEN_EMULATOR) when it is cross-built.
#include "orvalen.hpp"

namespace testsupport {

std::vector<std::string> defaultCorners() { return {"-0.6", "-0.5", "0.5", "-0.4", "0.1", "0.7"}; }

Corners cornersOf(const std::vector<std::string> &arguments)
{
    Corners corners{};
    for (std::size_t i = 0; i < corners.size() && i < arguments.size(); ++i)
        corners[i] = std::stod(arguments[i]);
    return corners;
}

std::vector<std::string> orvalenCommand(std::vector<std::string> arguments)
{
    return programCommand(ORVALEN_BINARY, std::move(arguments));
}

std::vector<std::string> programCommand(const std::string &program, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), program);
    // qemu-user does not follow execve: a cross-built program starts through it.
    const std::vector<std::string> emulator = emulatorCommand();
    arguments.insert(arguments.begin(), emulator.begin(), emulator.end());
    return arguments;
}

std::vector<std::string> emulatorCommand()
{
#ifdef ORVALEN_EMULATOR
    return {ORVALEN_EMULATOR};
#else
    return {};
#endif
}

std::vector<std::string> emulatorFiles()
{
#ifdef ORVALEN_EMULATOR_FILES
    return {ORVALEN_EMULATOR_FILES};
#else
    return {};
#endif
}

Child startOrvalen(const XServer &server, std::vector<std::string> arguments)
{
    return spawn(orvalenCommand(std::move(arguments)), x11Environment(server));
}

} // namespace testsupport
