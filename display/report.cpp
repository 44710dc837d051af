// Writes the program's lines on standard error. A line that cannot be written
// has nowhere else to go, so the results of the writes are not looked at.
#include "report.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Writes the prefix, then the reason on one line, then the line break.
void reportLine(const char *prefix, const char *reason)
{
    std::size_t length = std::strlen(reason);
    while (length > 0 && std::isspace(static_cast<unsigned char>(reason[length - 1])) != 0)
        --length;
    (void)std::fputs(prefix, stderr);
    if (length == 0)
        (void)std::fputs("GLFW gave no reason", stderr);
    for (std::size_t i = 0; i < length; ++i)
        (void)std::fputc(reason[i] == '\n' || reason[i] == '\r' ? ' ' : reason[i], stderr);
    (void)std::fputc('\n', stderr);
}

} // namespace

void reportNoWindow(const char *reason) { reportLine("orvalen: cannot open a window: ", reason); }

void reportDisplayLost(const char *reason) { reportLine("orvalen: lost the display: ", reason); }
