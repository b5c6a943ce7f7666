/*
 * Exercises the host's allocator by tag and count, its fault switches and its accounting. The
 * tests give back the blocks they get, because the listener registered here runs LeakCheck after
 * each of them, and a test that provokes findings on purpose has to reset them itself.
 */
#include <gtest/gtest.h>

#include "foundation/string_base.h"
#include "platform/alloc.h"
#include "testhost/host.h"
#include "testhost/testing/leak_listener.h"

namespace {

const bool kLeakCheck = testhost::testing::LeakCheckRegister();

// MemoryAlloc takes tag and count by address, which the by-value parameters provide.
void* Alloc(testhost::Host& host, std::uint32_t tag, std::int32_t count) {
    return host.MemoryAlloc(&tag, &count);
}
void Free(testhost::Host& host, std::uint32_t tag, void* storage) {
    host.MemoryFree(&tag, storage);
}

TEST(TestHostAllocator, StringStorageHoldsUsableEmptyStrings) {
    testhost::Host host;
    auto* strings = static_cast<oq::rgo::String*>(Alloc(host, 8, 3));
    ASSERT_NE(strings, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(strings[i].IsEmpty());
    strings[1] = u"a text longer than any small buffer";
    // Three strings of 24 bytes make 72; the long text assigned above is not part of this figure.
    EXPECT_EQ(host.StatsGet().liveBytes, 3u * 24u);
    Free(host, 8, strings);
    EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
    EXPECT_EQ(testhost::LeakCheck(), "");
}

TEST(TestHostAllocator, AStringThatCannotBeMadeRefusesTheBlock) {
    testhost::Host host;
    // The second platform allocation fails while the block of three strings is being prepared, so
    // the whole request must return null and leave nothing counted as live.
    oq::platform::fault::AllocFailNth(2);
    EXPECT_EQ(Alloc(host, 8, 3), nullptr);
    EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
}

TEST(TestHostAllocator, OddRequestsAndFaultSwitches) {
    testhost::Host host;
    for (auto [tag, count] : {std::pair{0u, 1}, {10u, 1}, {15u, 1}, {6u, 0}, {6u, -1}})
        EXPECT_EQ(Alloc(host, tag, count), nullptr) << tag << " " << count;

    // Counted from here, the first request passes, the second fails and the third passes again:
    // the switch fires once.
    host.FailNth(2);
    void* first = Alloc(host, 6, 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(Alloc(host, 6, 4), nullptr);
    void* third = Alloc(host, 6, 4);
    EXPECT_NE(third, nullptr);
    host.FailTag(3, true);
    EXPECT_EQ(Alloc(host, 3, 1), nullptr);
    // Tag 6 holds doubles, so three elements need 24 bytes and exceed the limit of 16.
    host.FailAbove(16);
    EXPECT_EQ(Alloc(host, 6, 3), nullptr);
    host.FaultsReset();
    host.FailAll(true);
    EXPECT_EQ(Alloc(host, 1, 1), nullptr);
    // Five odd requests, then one refusal each from FailNth, FailTag, FailAbove and FailAll make
    // nine.
    EXPECT_EQ(host.StatsGet().refused, 9u);
    Free(host, 6, first);
    Free(host, 6, third);
}

TEST(TestHostAllocator, TheCheckReportsBadFreesAndLiveBlocks) {
    testhost::Host host;
    void* block = Alloc(host, 6, 2);
    void* kept = Alloc(host, 3, 1);
    // A free with the wrong tag still ends the block, which is why the following free with the
    // right tag counts as a double one.
    Free(host, 5, block);  // another tag
    Free(host, 6, block);  // twice
    int foreign = 0;
    Free(host, 6, &foreign);
    EXPECT_EQ(host.StatsGet().tagMismatches, 1u);
    EXPECT_EQ(host.StatsGet().doubleFrees, 1u);
    EXPECT_EQ(host.StatsGet().foreignFrees, 1u);
    const std::string report = testhost::LeakCheck();
    EXPECT_NE(report.find("MemoryFree with tag 5"), std::string::npos) << report;
    EXPECT_NE(report.find("double free"), std::string::npos) << report;
    EXPECT_NE(report.find("foreign pointer"), std::string::npos) << report;
    EXPECT_NE(report.find("live block"), std::string::npos) << report;
    Free(host, 3, kept);
    // The bad frees stay on record after the last block is returned and would fail this test at
    // its end.
    testhost::LeakCheckReset();
    EXPECT_EQ(testhost::LeakCheck(), "");
}

}  // namespace
