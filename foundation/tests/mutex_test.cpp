/*
 * Checks that one thread can lock the mutex repeatedly, that other threads are kept out meanwhile,
 * and that ownership ends with the last release.
 */
#include "foundation/mutex.h"

#include <gtest/gtest.h>

#include "platform/testing/other_thread.h"

namespace oq::rgo::osdep {
namespace {

using oq::testing::OnOtherThread;

TEST(Mutex, GuardHoldsARecursiveLockOwnedOnlyByItsThread) {
    Mutex mutex;
    {
        MutexGuard outer(mutex);
        MutexGuard inner(mutex);  // no deadlock
        EXPECT_TRUE(mutex.IsOwnedByCaller());
        EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLock(); }));
        EXPECT_FALSE(OnOtherThread([&] { return mutex.IsOwnedByCaller(); }));
    }
    EXPECT_FALSE(mutex.IsOwnedByCaller());
    EXPECT_TRUE(OnOtherThread([&] {
        if (!mutex.TryLock()) return false;
        mutex.Unlock();
        return true;
    }));
    // Lock and TryLock each add a level, so two Unlock calls are needed before the thread stops
    // being the owner.
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCaller());
}

}  // namespace
}  // namespace oq::rgo::osdep
