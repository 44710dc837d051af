// Writes the program's lines on standard error, each in one write, so that a
// line never mixes with what another program writes to the same terminal or
// log. A line that cannot be written has nowhere else to go, so the results
// of the writes are not looked at.
#include "report.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes the prefix, then the reason on one line, then the line break.
void reportLine(const char *prefix, const char *reason)
{
    std::size_t length = std::strlen(reason);
    while (length > 0 && std::isspace(static_cast<unsigned char>(reason[length - 1])) != 0)
        --length;
    std::string line = prefix;
    if (length == 0)
        line += "GLFW gave no reason";
    for (std::size_t i = 0; i < length; ++i)
        line += reason[i] == '\n' || reason[i] == '\r' ? ' ' : reason[i];
    line += '\n';
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void reportNoWindow(const char *reason) { reportLine("orvalen: cannot open a window: ", reason); }

void reportDisplayLost(const char *reason) { reportLine("orvalen: lost the display: ", reason); }

void reportWindowLost(const char *reason) { reportLine("orvalen: lost the window: ", reason); }
