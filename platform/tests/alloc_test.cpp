/*
 * Checks the allocation wrappers and their fault seam, including that a refused Realloc leaves the
 * old block usable.
 */
#include "platform/alloc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace oq::platform {
namespace {

TEST(Alloc, FailNthFailsExactlyThatCall) {
    fault::AllocFailNth(2);
    void* first = Alloc(8);
    ASSERT_NE(first, nullptr);
    std::memcpy(first, "1234567", 8);
    EXPECT_EQ(Realloc(first, 64), nullptr);  // the second call fails
    EXPECT_STREQ(static_cast<char*>(first), "1234567");  // and leaves the block as it was
    void* third = Realloc(first, 64);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(static_cast<char*>(third), "1234567");
    Free(third);
    // The refused call counts too: one Alloc and two Reallocs make 3, and Free adds none.
    EXPECT_EQ(fault::AllocCalls(), 3u);
}

TEST(Alloc, FailAtLeastFailsOnlyLargeRequests) {
    fault::AllocFailAtLeast(100);
    // The limit is inclusive: 99 bytes pass, 100 are refused.
    void* small = Alloc(99);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(Alloc(100), nullptr);
    EXPECT_EQ(Realloc(small, 1000), nullptr);
    Free(small);
}

// C's realloc may free the block and return null for size zero; here a block must come back.
TEST(Alloc, ReallocToZeroKeepsALiveBlock) {
    void* block = Alloc(16);
    void* same = Realloc(block, 0);
    ASSERT_NE(same, nullptr);
    Free(same);
}

}  // namespace
}  // namespace oq::platform
