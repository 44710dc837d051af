// The file that the preloaded frame counter (bench/swap_counter.cpp) writes its
// counts into, made and mapped here too, so that the benchmark's runner and
// the counter's test can read them while the counted program runs.
#pragma once

#include "swap_slots.hpp"

#include <cstdint>
#include <string>

namespace testsupport {

// A fresh counter file under /tmp, zeroed and mapped; removed again at the end.
struct CounterFile {
    std::string path = "/tmp/orvalen-bench-XXXXXX";
    void *mapping = nullptr;
    // Volatile, as another process writes them.
    volatile SwapSlots *slots = nullptr;
    CounterFile();
    CounterFile(const CounterFile &) = delete;
    CounterFile(CounterFile &&) = delete;
    CounterFile &operator=(const CounterFile &) = delete;
    CounterFile &operator=(CounterFile &&) = delete;
    ~CounterFile();
};

// The frames counted so far; the counted program changes this under us.
std::int64_t framesOf(const CounterFile &counter);

// When the first counted swap returned, in ns of CLOCK_MONOTONIC, or 0 before.
std::int64_t firstSwapNsOf(const CounterFile &counter);

} // namespace testsupport
