// Skipping a test whose programs are missing, for the test files (it needs
// GoogleTest, which the helpers themselves do not link).
#pragma once

#include "desktop_system.hpp"

#include <gtest/gtest.h>

#include <string>

// Skips the running test, naming the first of the programs that is missing and
// the Debian package that brings it (whyMissing). A macro, since GTEST_SKIP
// must return from the test's own body.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define SKIP_UNLESS_INSTALLED(...)                                                                           \
    do {                                                                                                     \
        if (const std::string why_missing = testsupport::whyMissing({__VA_ARGS__}); !why_missing.empty())    \
            GTEST_SKIP() << why_missing;                                                                     \
    } while (false)
