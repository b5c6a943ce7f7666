// The code page that kCodePageAnsi (0) stands for: UTF-8 (65001) on POSIX, the process code page
// on Windows (1252 under wine in the test lane). Tests that state the texts of code page 0 state
// them for UTF-8 on POSIX and for 1252 on Windows, and skip on a Windows with another code page.
#pragma once

#include <cstdint>

namespace oq::testing {

#ifdef _WIN32
inline constexpr std::uint32_t kExpectedAnsiCodePage = 1252;
#else
inline constexpr std::uint32_t kExpectedAnsiCodePage = 65001;
#endif

std::uint32_t AnsiCodePage();

}  // namespace oq::testing

// Skips the test when code page 0 is not the one whose texts the test states.
#define OQ_SKIP_UNLESS_EXPECTED_ANSI_CODE_PAGE()                                     \
    do {                                                                             \
        if (::oq::testing::AnsiCodePage() != ::oq::testing::kExpectedAnsiCodePage) { \
            GTEST_SKIP() << "the expected texts are those of code page "             \
                         << ::oq::testing::kExpectedAnsiCodePage;                    \
        }                                                                            \
    } while (false)
