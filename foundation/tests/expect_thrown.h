// Test helper: runs an action and checks the exception class and throw location it raises.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace oq::rgo::testing {

// Expects `action` to throw E located at (stem, line); a null stem expects no location.
template <class E, class F>
void ExpectThrownAt(F action, const char* stem, std::uint32_t line) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown";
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

}  // namespace oq::rgo::testing
