// Helpers of the string tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/exception.h"

namespace oq::rgo::testing {

// Runs `action` and expects E located at (stem, line); a null stem expects no location.
template <class E, class F>
void ExpectThrowAt(F action, const char* stem, std::uint32_t line) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        if (stem == nullptr) {
            EXPECT_EQ(e.File(), nullptr);
        } else {
            ASSERT_NE(e.File(), nullptr);
            EXPECT_STREQ(e.File(), stem);
        }
        EXPECT_EQ(e.Line(), line);
    }
}

// The text of a string, for comparing in expectations.
template <class S>
std::basic_string<typename S::UnitType> Text(const S& s) {
    return std::basic_string<typename S::UnitType>(s.Begin(), s.End());
}

}  // namespace oq::rgo::testing
