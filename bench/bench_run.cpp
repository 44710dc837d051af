// The benchmark's runner: orvalen and the bare Xlib/GLX floor, in turn, on one
// private X server and one of Mesa's drivers, each with the preloaded frame
// counter. Prints the medians of each figure and the ratio orvalen/floor.
//   orvalen_bench RUNS SECONDS SWAPCOUNT_LIBRARY ORVALEN FLOOR DRIVER
#include "gl_driver.hpp"
#include "orvalen.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "swap_counts.hpp"
#include "window_probe.hpp"
#include "xserver.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;
using Clock = std::chrono::steady_clock;

namespace {

// The figures of one run.
struct Sample {
    double firstFrameMs = 0;
    double framesPerSecond = 0;
    double cpuPer1000Frames = 0;
    double peakRssMiB = 0;
};

// Nanoseconds on the monotonic clock, as the counter notes them.
std::int64_t nowNs()
{
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<std::int64_t>(now.tv_sec) * 1000000000LL) + now.tv_nsec;
}

// The CPU time a running process has used so far, all threads, from /proc.
double cpuSecondsOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces;
    // utime and stime are the 14th and 15th fields.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)),
                                    std::istream_iterator<std::string>());
    if (values.size() < 13)
        return 0;
    const double ticks = std::stod(values[11]) + std::stod(values[12]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Where a running program stands: the time, its frames and its CPU time so far.
struct Reading {
    std::int64_t ns;
    std::int64_t frames;
    double cpuSeconds;
};

// Reads the clock, the counter and the program's CPU time, in that order.
Reading readingOf(const CounterFile &counter, pid_t pid)
{
    const std::int64_t ns = nowNs();
    return {ns, framesOf(counter), cpuSecondsOf(pid)};
}

// Runs one program for the given time and measures it.
Sample measure(const XServer &server, XLink *x, const std::vector<std::string> &command,
               const std::string &library, double seconds, GlDriver driver)
{
    const std::string &program = command.front();
    const CounterFile counter;
    const ScratchDir scratch("bench");
    std::vector<std::string> env = withDriver(x11Environment(server), driver, scratch);
    env.push_back(preloadEntry(library, scratch));
    env.push_back("ORVALEN_SWAP_COUNTER_FILE=" + counter.path);

    const std::int64_t started = nowNs();
    // Through the emulator, in a cross-built tree.
    Process process(spawn(programCommand(program, {command.begin() + 1, command.end()}), env));
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (framesOf(counter) == 0 && Clock::now() < deadline && isRunning(process.child))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (framesOf(counter) == 0)
        throw std::runtime_error("the counter saw no frame from " + program + ": " + readErr(process.child));

    Sample sample;
    sample.firstFrameMs = static_cast<double>(firstSwapNsOf(counter) - started) / 1e6;
    // The steady state: half a second after the first frame, for the given time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Reading start = readingOf(counter, process.child.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Reading end = readingOf(counter, process.child.pid);
    if (end.frames <= start.frames)
        throw std::runtime_error("the counter stopped counting frames from " + program);
    const auto frames = static_cast<double>(end.frames - start.frames);
    sample.framesPerSecond = frames / (static_cast<double>(end.ns - start.ns) / 1e9);
    sample.cpuPer1000Frames = (end.cpuSeconds - start.cpuSeconds) / frames * 1000.0;

    const std::optional<WindowId> window = waitForWindow(x, "Orvalen", milliseconds(5000));
    if (!window)
        throw std::runtime_error("no window from " + program);
    requestClose(x, *window);
    const std::optional<Ending> ending = waitFor(process.child, milliseconds(10000));
    if (!ending || !ending->exited || ending->status != 0)
        throw std::runtime_error(program + " did not end cleanly on close");
    sample.peakRssMiB = static_cast<double>(ending->peakRssKiB) / 1024.0;

    // The server tears the last client's GL resources down after it has gone;
    // the next program's start must not pay for that.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    syncWith(x);
    return sample;
}

// The median of the values picked from the samples.
double median(const std::vector<Sample> &samples, double Sample::*figure)
{
    std::vector<double> values(samples.size());
    std::transform(samples.begin(), samples.end(), values.begin(),
                   [&](const Sample &s) { return s.*figure; });
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// One row of the table: both medians, their ratio, and the goal it is held to.
void printRow(const char *name, double orvalen, double floor, const char *goal, bool met)
{
    std::printf("| %-24s | %10.3f | %10.3f | %6.3f | %-8s | %-6s |\n", name, orvalen, floor, orvalen / floor,
                goal, met ? "met" : "MISSED");
}

} // namespace

// Runs A B A B ... and prints the table of medians.
int main(int argc, char *argv[])
{
    const std::string wanted = argc == 7 ? argv[6] : "";
    const std::vector<GlDriver> drivers{GlDriver::llvmpipe, GlDriver::softpipe, GlDriver::zink};
    const auto named =
        std::find_if(drivers.begin(), drivers.end(), [&](GlDriver d) { return driverName(d) == wanted; });
    if (argc != 7 || named == drivers.end()) {
        (void)std::fputs(
            "usage: orvalen_bench RUNS SECONDS SWAPCOUNT_LIBRARY ORVALEN FLOOR llvmpipe|softpipe|zink\n",
            stderr);
        return 2;
    }
    const GlDriver driver = *named;
    if (const std::string why = whyDriverMissing(driver); !why.empty()) {
        std::printf("On %s: not measured, as %s.\n", wanted.c_str(), why.c_str());
        return 0;
    }
    const int runs = static_cast<int>(std::max(1L, std::strtol(argv[1], nullptr, 10)));
    const double seconds = std::max(0.1, std::strtod(argv[2], nullptr));
    const std::string library = argv[3];
    const std::vector<std::vector<std::string>> programs{{argv[4], "-0.5", "-0.5", "0.5", "-0.5", "0", "0.5"},
                                                         {argv[5]}};

    try {
        const XServer server = startXServer();
        const XConnection x = connectTo(server.display);
        std::vector<std::vector<Sample>> samples(programs.size());
        for (int run = 0; run < runs; ++run) {
            for (std::size_t p = 0; p < programs.size(); ++p) {
                const Sample s = measure(server, x.get(), programs[p], library, seconds, driver);
                (void)std::fprintf(
                    stderr,
                    "run %d %-7s: first frame %.1f ms, %.0f frames/s, %.3f CPU s/1000 frames, %.1f MiB\n",
                    run + 1, p == 0 ? "orvalen" : "floor", s.firstFrameMs, s.framesPerSecond,
                    s.cpuPer1000Frames, s.peakRssMiB);
                samples[p].push_back(s);
            }
        }

        const auto row = [&](const char *name, double Sample::*figure, const char *goal, bool higherIsBetter,
                             double limit) {
            const double a = median(samples[0], figure);
            const double b = median(samples[1], figure);
            printRow(name, a, b, goal, higherIsBetter ? a / b >= limit : a / b <= limit);
        };
        std::printf("On %s, the floor too: medians of %d runs each, %.1f s of steady state a run.\n\n",
                    wanted.c_str(), runs, seconds);
        std::printf("| %-24s | %10s | %10s | %6s | %-8s | %-6s |\n", "figure", "orvalen", "floor", "ratio",
                    "goal", "");
        std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(26, '-').c_str(), std::string(12, '-').c_str(),
                    std::string(12, '-').c_str(), std::string(8, '-').c_str(), std::string(10, '-').c_str(),
                    std::string(8, '-').c_str());
        row("first frame (ms)", &Sample::firstFrameMs, "<= 1.25", false, 1.25);
        row("frames per second", &Sample::framesPerSecond, ">= 0.99", true, 0.99);
        row("CPU s per 1000 frames", &Sample::cpuPer1000Frames, "<= 1.02", false, 1.02);
        row("peak RSS (MiB)", &Sample::peakRssMiB, "<= 1.05", false, 1.05);
    } catch (const std::exception &error) {
        (void)std::fprintf(stderr, "orvalen_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
