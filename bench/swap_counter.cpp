// A frame counter to preload (LD_PRELOAD) into a GL program without changing it:
// counts the glXSwapBuffers calls that follow the program's first glBegin, and
// notes when the first of them returned: the frame that shows the triangle.
// Swaps before that show nothing: GLFW clears and swaps each new window once,
// before it even maps it. Programs that link glXSwapBuffers reach it directly;
// GLFW looks it up with dlsym, so dlsym is interposed too and hands out the
// counting version.
//
// The counts live in the file named by ORVALEN_SWAP_COUNTER_FILE, which the
// benchmark's runner creates and maps as well, so it can read them while the
// program runs: two 64-bit numbers, the frame count and the time the first swap
// returned, in nanoseconds of CLOCK_MONOTONIC.
#include "swap_slots.hpp"

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using DlsymFunction = void *(*)(void *, const char *);
using BeginFunction = void (*)(GLenum);
using SwapFunction = void (*)(Display *, GLXDrawable);

using testsupport::SwapSlots;

// The C library's own dlsym, found by version so as not to find this one.
DlsymFunction realDlsym()
{
    static const DlsymFunction real = [] {
        void *found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (found == nullptr)
            found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        return reinterpret_cast<DlsymFunction>(found);
    }();
    return real;
}

// The real glXSwapBuffers, once known: from the program's own dlsym lookup, or
// else the next definition after this library.
SwapFunction &realSwap()
{
    static SwapFunction swap = nullptr;
    return swap;
}

// Whether the program has begun to draw.
bool &hasDrawn()
{
    static bool drawn = false;
    return drawn;
}

// The shared counters: the mapped file, or a private block when none is named.
SwapSlots *counters()
{
    static SwapSlots fallback{};
    static SwapSlots *const mapped = [] {
        const char *path = std::getenv("ORVALEN_SWAP_COUNTER_FILE");
        const int fd = path != nullptr ? open(path, O_RDWR | O_CLOEXEC) : -1;
        if (fd < 0)
            return &fallback;
        void *memory = mmap(nullptr, sizeof fallback, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return memory == MAP_FAILED ? &fallback : static_cast<SwapSlots *>(memory);
    }();
    return mapped;
}

// Nanoseconds on the monotonic clock, which the runner shares.
std::int64_t nowNs()
{
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<std::int64_t>(now.tv_sec) * 1000000000LL) + now.tv_nsec;
}

} // namespace

extern "C" {

// Notes that the program draws, and draws.
void glBegin(GLenum mode)
{
    static const auto begin = reinterpret_cast<BeginFunction>(realDlsym()(RTLD_NEXT, "glBegin"));
    hasDrawn() = true;
    begin(mode);
}

// Counts one presented frame, after the real swap has returned, once the
// program has drawn.
void glXSwapBuffers(Display *dpy, GLXDrawable drawable)
{
    SwapFunction &swap = realSwap();
    if (swap == nullptr)
        swap = reinterpret_cast<SwapFunction>(realDlsym()(RTLD_NEXT, "glXSwapBuffers"));
    swap(dpy, drawable);
    // cppcheck-suppress knownConditionTrueFalse ; glBegin sets it, which cppcheck does not follow
    if (!hasDrawn())
        return;

    SwapSlots *slots = counters();
    const std::int64_t now = nowNs();
    std::int64_t unset = 0;
    __atomic_compare_exchange_n(&slots->firstSwapNs, &unset, now, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    __atomic_add_fetch(&slots->frames, 1, __ATOMIC_RELEASE);
}

// Looks symbols up as usual, but hands out the counting glXSwapBuffers.
void *dlsym(void *handle, const char *name)
{
    void *symbol = realDlsym()(handle, name);
    if (symbol != nullptr && std::strcmp(name, "glXSwapBuffers") == 0 &&
        symbol != reinterpret_cast<void *>(&glXSwapBuffers)) {
        realSwap() = reinterpret_cast<SwapFunction>(symbol);
        return reinterpret_cast<void *>(&glXSwapBuffers);
    }
    return symbol;
}

} // extern "C"
