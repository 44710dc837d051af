// The frame counter's file: made with mkstemp, sized for its two numbers and
// mapped shared, so that the counted program's writes show here.
#include "swap_counts.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

CounterFile::CounterFile()
{
    const int fd = mkstemp(path.data());
    if (fd < 0 || ftruncate(fd, sizeof(SwapSlots)) != 0)
        throw std::runtime_error("cannot make the counter file");
    void *memory = mmap(nullptr, sizeof(SwapSlots), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED)
        throw std::runtime_error("cannot map the counter file");
    mapping = memory;
    slots = static_cast<volatile SwapSlots *>(memory);
}

CounterFile::~CounterFile()
{
    munmap(mapping, sizeof(SwapSlots));
    unlink(path.c_str());
}

std::int64_t framesOf(const CounterFile &counter)
{
    return __atomic_load_n(&counter.slots->frames, __ATOMIC_ACQUIRE);
}

std::int64_t firstSwapNsOf(const CounterFile &counter)
{
    return __atomic_load_n(&counter.slots->firstSwapNs, __ATOMIC_ACQUIRE);
}

} // namespace testsupport
