// The frame counter's shared block: what the preloaded counter
// (bench/swap_counter.cpp) writes in the counted program and the benchmark's
// runner and the counter's test read in theirs, while it runs.
#pragma once

#include <cstdint>

namespace testsupport {

// Frames counted, and when the first counted swap returned (ns of
// CLOCK_MONOTONIC, 0 before). Each is aligned to its size, so that the
// compiler loads, adds and compares them with the machine's own lock-free
// instructions: i386 aligns an int64_t to 4 bytes alone, and an atomic on that
// goes to libatomic, whose locks would be this process's own, of no use in a
// block that two processes share.
struct SwapSlots {
    alignas(8) std::int64_t frames;
    alignas(8) std::int64_t firstSwapNs;
};

} // namespace testsupport
