// Writes the program's lines on standard error, each in one write, so that a
// line never mixes with what another program writes to the same terminal or
// log. A line that cannot be written has nowhere else to go, so the results
// of the writes are not looked at.
#include "report.hpp"

#include <cctype>
#include <cstdio>
#include <utility>

namespace {

// Writes the prefix, then the reason on one line, then the line break.
void reportLine(const char *prefix, const std::string &reason)
{
    std::string line = prefix;
    for (const char c : givenReason(reason))
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += '\n';
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::string trimmedEnd(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.pop_back();
    return text;
}

std::string givenReason(std::string reason)
{
    const std::string trimmed = trimmedEnd(std::move(reason));
    return trimmed.empty() ? "GLFW gave no reason" : trimmed;
}

void reportNoWindow(const std::string &reason) { reportLine("orvalen: cannot open a window: ", reason); }

void reportDisplayLost(const std::string &reason) { reportLine("orvalen: lost the display: ", reason); }

void reportWindowLost(const std::string &reason) { reportLine("orvalen: lost the window: ", reason); }
