/*
 * Tests the single stored host interface and the memory calls that go through it. The stored host
 * is state shared by the whole process, so the fixture resets it around its tests. Without a host,
 * the calls throw the bare code 62.
 */
#include "host/host_object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/interfaces/model.h"
#include "testhost/host.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"

namespace {

// Runs during static initialisation, so that the leak check is registered before the tests start.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();

struct HostObject : ::testing::Test {
    void SetUp() override { DataCache::testing::HostInterfaceReset(); }
    void TearDown() override { DataCache::testing::HostInterfaceReset(); }
};

using testhost::testing::BareCode;

// Storing null changes nothing. The first real host is kept with one reference, the second is
// ignored and gains none, and the reset gives the reference back.
TEST_F(HostObject, TheFirstNonNullHostIsStoredOnce) {
    testhost::Host a, b;
    DataCache::HostInterfaceStore(nullptr);
    EXPECT_EQ(BareCode([] { DataCache::HostInterfaceGet(); }), 62u);
    DataCache::HostInterfaceStore(&a);
    DataCache::HostInterfaceStore(&b);
    EXPECT_EQ(DataCache::HostInterfaceGet(), &a);
    EXPECT_EQ(a.RefsGet(), 1u);
    EXPECT_EQ(b.RefsGet(), 0u);
    DataCache::testing::HostInterfaceReset();
    EXPECT_EQ(a.RefsGet(), 0u);
    EXPECT_EQ(BareCode([] { DataCache::HostInterfaceGet(); }), 62u);
}

TEST_F(HostObject, HostMemoryGoesToTheStoredHost) {
    EXPECT_EQ(BareCode([] { DataCache::HostMemoryAlloc(6, 1); }), 62u);
    // This address never came from a host. It only serves to show that freeing without a stored
    // host throws.
    int foreign = 0;
    EXPECT_EQ(BareCode([&] { DataCache::HostMemoryFree(6, &foreign); }), 62u);

    testhost::testing::StoredHost stored;
    testhost::Host& host = stored.host;
    void* block = DataCache::HostMemoryAlloc(6, 4);
    ASSERT_NE(block, nullptr);
    // The host is asked for what it recorded, which shows that tag 6 and count 4 arrived
    // unswapped.
    std::uint32_t tag = 0;
    std::int32_t count = 0;
    ASSERT_TRUE(host.BlockGet(block, tag, count));
    EXPECT_EQ(tag, 6u);
    EXPECT_EQ(count, 4);
    host.FailAll(true);
    EXPECT_EQ(DataCache::HostMemoryAlloc(6, 4), nullptr);  // passed on unchanged
    DataCache::HostMemoryFree(6, block);
    EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
}

TEST_F(HostObject, MemoryMethodsNeedBothExports) {
    // Failure is reported here by the returned code and not by an exception.
    EXPECT_EQ(DataCache::MemoryMethodsLoad(nullptr), 60u);
}

TEST(InterfaceIds, AGuidIsItsSixteenBytes) {
    const unsigned char expected[16] = {0xF1, 0x63, 0x86, 0x91, 0x71, 0x4C, 0x95, 0x44,
                                        0x8C, 0x9A, 0x56, 0xFC, 0x48, 0x29, 0x58, 0x07};
    // Comparing raw memory checks the layout of the fields as well as their values. Below,
    // changing just the last byte is enough to make two ids differ.
    EXPECT_EQ(std::memcmp(&DataCache::IID_IKorInfoVq, expected, 16), 0);
    DataCache::GUID other = DataCache::IID_IKorInfoVq;
    other.Data4[7] = 0;
    EXPECT_FALSE(other == DataCache::IID_IKorInfoVq);
}

}  // namespace
