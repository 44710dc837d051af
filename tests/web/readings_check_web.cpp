// The browser build's number reading, checked in the browser: the shared table
// of readings to the bit, and agreement with Emscripten's own strtod (whose
// long double is exact, but too large to ship) on 20,000 texts of every shape
// and on the exact midpoints between 1,000 pairs of neighbouring doubles.
// It writes one line for each difference, then a count, and ends with status 0
// only where there were none.
#include "coordinates.hpp"
#include "readings.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Writes a difference's line; the text is cut at 80 bytes.
void reportDifference(const std::string &text, std::uint64_t read, std::uint64_t wanted)
{
    (void)std::printf("\"%.80s\" read as %016llx, not %016llx\n", text.c_str(),
                      static_cast<unsigned long long>(read), static_cast<unsigned long long>(wanted));
}

// Compares every reading and prints the differences and the count; how many
// differ.
int differingReadings()
{
    int differences = 0;
    int compared = 0;
    auto expect = [&](const std::string &text, std::uint64_t wanted) {
        ++compared;
        const std::uint64_t read = bitsOf(toCoordinate(text.c_str()));
        if (read != wanted) {
            ++differences;
            reportDifference(text, read, wanted);
        }
    };
    for (const Reading &reading : readings())
        expect(reading.text, bitsOf(reading.value));
    for (const NanReading &reading : nanReadings())
        expect(reading.text, reading.bits);
    // This C library keeps no NaN's sign or payload: NaN against NaN is all
    // that it can show.
    NumberTexts texts(20270104);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = texts.next();
        const double wanted = std::strtod(text.c_str(), nullptr);
        if (std::isnan(wanted) && std::isnan(toCoordinate(text.c_str())))
            ++compared;
        else
            expect(text, bitsOf(wanted));
    }
    for (const std::string &text : midpointTexts(7, 1000))
        expect(text, bitsOf(std::strtod(text.c_str(), nullptr)));
    (void)std::printf("%d of %d readings differ\n", differences, compared);
    return differences;
}

} // namespace

int main()
{
    try {
        return differingReadings() == 0 ? 0 : 1;
    } catch (const std::exception &error) {
        (void)std::printf("the check failed: %s\n", error.what());
        return 1;
    }
}
