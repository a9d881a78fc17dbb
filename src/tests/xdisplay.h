#pragma once

// The GUI tests' connection to the X display named by DISPLAY, opened with retries, and the rule
// for a test that needs it: skipped when no display is named, failed when the named one does not
// open. Include it after the test framework and JUCE: Xlib's short macro names clash with them.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace TestDisplay {

// How long a named display is tried before it counts as missing.
constexpr std::chrono::milliseconds kPatience{5000};

// Whether DISPLAY names a display (the tests run under an X server such as xvfb-run's).
inline bool Named()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0';
}

// A new connection to the display DISPLAY names; null when none is named or it did not open
// within the patience. A server without -noreset resets when its last client leaves and drops
// every connection that arrived before it noticed, and a busy one may refuse for a moment: an
// open that fails is tried again after a short sleep.
inline Display* Open(std::chrono::milliseconds patience = kPatience)
{
    if (!Named())
        return nullptr;
    const auto end = std::chrono::steady_clock::now() + patience;
    for (int attempt = 1;; ++attempt)
    {
        if (Display* display = XOpenDisplay(nullptr))
        {
            if (attempt > 1)
                std::fprintf(stderr, "X display %s opened at attempt %d\n", std::getenv("DISPLAY"), attempt);
            return display;
        }
        if (std::chrono::steady_clock::now() >= end)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Why a test that needs the display cannot have it.
inline std::string Missing()
{
    if (!Named())
        return "no X display (DISPLAY is not set)";
    return std::string("the X display DISPLAY=") + std::getenv("DISPLAY") + " names did not open within " +
           std::to_string(kPatience.count()) + " ms";
}

} // namespace TestDisplay

// In a test body or SetUp, when the display the test needs did not open (opened is false): skips
// the test when no display is named, fails it when one is (an X server was meant to be there).
#define HALX_REQUIRE_X_DISPLAY(opened)                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(opened))                                                                                                 \
        {                                                                                                              \
            if (!TestDisplay::Named())                                                                                 \
                GTEST_SKIP() << TestDisplay::Missing();                                                                \
            FAIL() << TestDisplay::Missing();                                                                          \
        }                                                                                                              \
    } while (false)

// At the start of a test whose display opens later (in a helper that throws, say): skips the test
// when no display is named.
#define HALX_SKIP_WITHOUT_X_DISPLAY()                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!TestDisplay::Named())                                                                                     \
            GTEST_SKIP() << TestDisplay::Missing();                                                                    \
    } while (false)
