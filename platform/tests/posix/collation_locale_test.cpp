/*
 * Checks how three environment values become one collation locale: the first non-empty value
 * decides, its encoding and modifier are cut off, and C, POSIX or no value gives en_US.
 */
#include "platform/posix/collation_locale.h"

#include <gtest/gtest.h>

namespace oq::platform {
namespace {

TEST(PlatformTextCase, CollationLocaleFromEnvironmentValues) {
    using posix::CollationLocaleName;
    EXPECT_EQ(CollationLocaleName(nullptr, nullptr, nullptr), "en_US");
    EXPECT_EQ(CollationLocaleName("", "", ""), "en_US");
    EXPECT_EQ(CollationLocaleName(nullptr, nullptr, "C"), "en_US");
    EXPECT_EQ(CollationLocaleName(nullptr, nullptr, "C.UTF-8"), "en_US");
    // POSIX in first place decides, so de_DE is not reached.
    EXPECT_EQ(CollationLocaleName("POSIX", "de_DE", "sv_SE"), "en_US");
    EXPECT_EQ(CollationLocaleName(nullptr, nullptr, "de_DE.UTF-8@euro"), "de_DE");
    EXPECT_EQ(CollationLocaleName(nullptr, "sv_SE@collation", "de_DE"), "sv_SE");
    EXPECT_EQ(CollationLocaleName("", "fr_FR.ISO-8859-1", "de_DE"), "fr_FR");
}

}  // namespace
}  // namespace oq::platform
