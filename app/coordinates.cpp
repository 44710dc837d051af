// Lenient number reading for the command line, the way strtod reads numbers.
#include "coordinates.hpp"

#include <cstdlib>

double toCoordinate(const char *text)
{
    // strtod rather than atof: the same syntax and values, but a result that is
    // out of range is defined (±HUGE_VAL, or a denormal or zero).
    return std::strtod(text, nullptr);
}

Coordinates toCoordinates(const char *const *texts)
{
    Coordinates coordinates{};
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        coordinates[i] = toCoordinate(texts[i]);
    return coordinates;
}
