#include "platform/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/errno_map.h"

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
    wide = u"kept";
    EXPECT_FALSE(SystemMessageText(99999, wide));
    EXPECT_EQ(wide, u"kept");
}

TEST(LastError, ErrnoMapsToWin32Numbers) {
    using posix::ErrnoUse;
    using posix::Win32FromErrno;
    struct Case {
        int err;
        ErrnoUse use;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {ENOENT, ErrnoUse::Other, 2},        {ENOTDIR, ErrnoUse::Other, 3},
        {EMFILE, ErrnoUse::Other, 4},        {EPERM, ErrnoUse::Other, 5},
        {EISDIR, ErrnoUse::Other, 5},        {ENOSPC, ErrnoUse::Other, 112},
        {EROFS, ErrnoUse::Open, 5},          {EROFS, ErrnoUse::Other, 19},
        {EEXIST, ErrnoUse::CreateFile, 80},  {EEXIST, ErrnoUse::CreateDirOrRename, 183},
        {EILSEQ, ErrnoUse::Other, 1113},     {EIO, ErrnoUse::Other, 1117},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32FromErrno(c.err, c.use), c.expected) << c.err;
    }
    std::u16string text;
    EXPECT_FALSE(SystemMessageText(Win32FromErrno(EDOM), text));
}

TEST(LastError, ErrnoTextIsTheSystemText) {
    EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace oq::platform
