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

// U+00E9 and U+00C9 in code page 0, as literals to join with others.
#ifdef _WIN32
#define OQ_ANSI_SMALL_E_ACUTE "\xE9"
#define OQ_ANSI_CAPITAL_E_ACUTE "\xC9"
#else
#define OQ_ANSI_SMALL_E_ACUTE "\xC3\xA9"
#define OQ_ANSI_CAPITAL_E_ACUTE "\xC3\x89"
#endif

// Skips the test when code page 0 is not the one whose texts the test states.
#define OQ_SKIP_UNLESS_EXPECTED_ANSI_CODE_PAGE()                                     \
    do {                                                                             \
        if (::oq::testing::AnsiCodePage() != ::oq::testing::kExpectedAnsiCodePage) { \
            GTEST_SKIP() << "the expected texts are those of code page "             \
                         << ::oq::testing::kExpectedAnsiCodePage;                    \
        }                                                                            \
    } while (false)
