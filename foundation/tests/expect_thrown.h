// Test helper: runs an action and checks the exception class and throw location it raises.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/mem_alloc.h"
#include "platform/alloc.h"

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

// Expects `action` to throw BadAllocation, "bad allocation", when the next allocation fails.
template <class F>
void ExpectBadAllocationOnNextAllocation(F action) {
    platform::fault::AllocFailNth(1);
    try {
        action();
        ADD_FAILURE() << "nothing thrown";
    } catch (const BadAllocation& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    platform::fault::AllocFailNth(0);
}

}  // namespace oq::rgo::testing
