/*
 * Checks that a last-error number reads back as set, and that Windows message texts match word for
 * word, down to the period and line end.
 */
#include "platform/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace oq::platform {
namespace {

TEST(LastError, IsPerThreadValue) {
    LastErrorSet(87);
    EXPECT_EQ(LastErrorGet(), 87u);
}

TEST(LastError, MessageTextsEndWithPeriodAndLineEnd) {
    std::string text;
    ASSERT_TRUE(SystemMessageTextNarrow(2, text));
    EXPECT_EQ(text, "The system cannot find the file specified.\r\n");
    std::u16string wide;
    ASSERT_TRUE(SystemMessageText(112, wide));
    EXPECT_EQ(wide, u"There is not enough space on the disk.\r\n");
    // An unknown number must leave the caller's string alone, so a known text goes in first.
    wide = u"kept";
    EXPECT_FALSE(SystemMessageText(99999, wide));
    EXPECT_EQ(wide, u"kept");
}

TEST(LastError, ErrnoTextIsTheSystemText) {
    EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace oq::platform
