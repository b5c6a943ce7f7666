#include "platform/mutex.h"

#include <gtest/gtest.h>

#include "platform/testing/other_thread.h"

namespace oq::platform {
namespace {

// Built and used during static initialisation, as the library's own mutex is.
Mutex gStaticMutex;
const bool gLockedAtStart = [] {
    gStaticMutex.Lock();
    const bool owned = gStaticMutex.IsOwnedByCaller();
    gStaticMutex.Unlock();
    return owned;
}();

using oq::testing::OnOtherThread;

TEST(Mutex, IsRecursiveAndKnowsItsOwner) {
    EXPECT_TRUE(gLockedAtStart);
    Mutex mutex;
    EXPECT_FALSE(mutex.IsOwnedByCaller());
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    EXPECT_FALSE(OnOtherThread([&] { return mutex.IsOwnedByCaller(); }));
    EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLock(); }));
    mutex.Unlock();
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLock(); }));
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCaller());
    EXPECT_TRUE(OnOtherThread([&] {
        if (!mutex.TryLock()) return false;
        const bool owned = mutex.IsOwnedByCaller();
        mutex.Unlock();
        return owned;
    }));
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCaller());
}

// Only the holder releases: an Unlock from another thread leaves the holder's lock and depth.
TEST(Mutex, UnlockFromAnotherThreadLeavesTheHolder) {
    Mutex mutex;
    mutex.Lock();
    OnOtherThread([&] {
        mutex.Unlock();
        return true;
    });
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLock(); }));
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCaller());
    mutex.Unlock();  // not held: nothing to release
    EXPECT_TRUE(OnOtherThread([&] {
        if (!mutex.TryLock()) return false;
        mutex.Unlock();
        return true;
    }));
}

}  // namespace
}  // namespace oq::platform
