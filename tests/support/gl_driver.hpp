// Mesa's GL drivers that the window tables draw on, each chosen the way that
// really selects it, and the proof, from the program's own context, of which
// one drew: a probe preloaded into the program (gl_probe.cpp) reports the
// renderer, and for zink the Vulkan driver under it. The picture cannot tell
// them apart, and a driver that Mesa could not load falls back to llvmpipe.
#pragma once

#include "scratch.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// llvmpipe (Mesa's default), softpipe (Gallium's reference rasteriser), and
// zink, Mesa's GL on Vulkan, over lavapipe, Mesa's Vulkan on the CPU.
enum class GlDriver : std::uint8_t { llvmpipe, softpipe, zink };

// The driver's name, as the cases' names and the benchmark show it.
std::string driverName(GlDriver driver);

// Prints the driver by its name, as GoogleTest shows a case.
void PrintTo(GlDriver driver, std::ostream *out);

// Why the driver cannot be had here, naming the Debian package that brings
// it; empty when it can.
std::string whyDriverMissing(GlDriver driver);

// The environment with the driver chosen, and whatever else chose another
// removed. zink gets a runtime folder of its own in dir: without one, Debian
// 12's Vulkan loader writes about XDG_RUNTIME_DIR on every start.
std::vector<std::string> withDriver(std::vector<std::string> env, GlDriver driver, const ScratchDir &dir);

// The environment with the probe preloaded, writing into dir.
std::vector<std::string> withProbe(std::vector<std::string> env, const ScratchDir &dir);

// Why what the probe wrote in dir does not show the driver drawing: no
// report, another renderer, or for zink no lavapipe in the process; empty
// when it shows it.
std::string whyNotDrawnBy(GlDriver driver, const ScratchDir &dir);

// The file name of Mesa's one Gallium library (libgallium-VERSION.so, from
// Mesa 24.2 on) that the running process has mapped; empty when none.
std::string galliumLibraryOf(int pid);

} // namespace testsupport
