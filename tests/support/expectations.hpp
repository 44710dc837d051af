// Expectations that several window tests share, in GoogleTest's terms; header
// only, since the support library itself does not link GoogleTest.
#pragma once

#include "process.hpp"

#include <gtest/gtest.h>

namespace testsupport {

// Waits up to timeout for the program itself to end (not for its output to
// close: helpers it started may inherit that), and expects status 0 with
// nothing written.
inline void expectCleanExit(Child &child, milliseconds timeout)
{
    const std::optional<Ending> ending = waitFor(child, timeout);
    ASSERT_TRUE(ending.has_value()) << "still running after the window was closed";
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status;
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(readOut(child), "");
    EXPECT_EQ(readErr(child), "");
}

} // namespace testsupport
