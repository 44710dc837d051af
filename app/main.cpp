// orvalen x1 y1 x2 y2 x3 y3: shows the triangle with these corners in a window.
#include "coordinates.hpp"
#include "exit_status.hpp"
#include "triangle.hpp"

#include <cstdio>

// Checks the argument count, reads the six numbers and shows the triangle.
int main(int argc, char *argv[])
{
    // The name is fixed, not argv[0]: a process may be started with no argv[0] at all.
    if (argc != 7) {
        // A diagnostic that cannot be written has nowhere else to go.
        (void)std::fputs("usage: orvalen x1 y1 x2 y2 x3 y3\n", stderr);
        return statusUsage;
    }

    const Coordinates c = toCoordinates(argv + 1);
    // On a failed set-up the display has already said why, in one line.
    if (drawTriange(c[0], c[1], c[2], c[3], c[4], c[5]) != 0)
        return statusNoWindow;
    return statusShownAndClosed;
}
