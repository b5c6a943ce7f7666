/*
 * Checks that the version test needs both the major and the minor number to match exactly, and
 * that the Windows 2000, XP and Vista queries answer false on the running target.
 */
#include "foundation/os_version.h"

#include <gtest/gtest.h>

namespace oq::rgo::osdep {
namespace {

TEST(OsVersion, TestsOfTheVersionPair) {
    EXPECT_TRUE(WindowsVersionIs({6, 0}, 6, 0));
    EXPECT_TRUE(WindowsVersionIs({5, 1}, 5, 1));
    EXPECT_TRUE(WindowsVersionIs({5, 0}, 5, 0));
    EXPECT_FALSE(WindowsVersionIs({5, 1}, 5, 0));
    EXPECT_FALSE(WindowsVersionIs({6, 2}, 6, 0));
}

TEST(OsVersion, NoSupportedTargetIsWindows2000) {
    EXPECT_EQ(WindowsPlatform(), 2u);
    EXPECT_FALSE(WindowsIs2000());
    EXPECT_FALSE(WindowsIsXP());
    EXPECT_FALSE(WindowsIsVista());
}

}  // namespace
}  // namespace oq::rgo::osdep
