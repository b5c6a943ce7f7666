/*
 * Runs a table of errno values through Win32FromErrno, where the use of the failed call can also
 * decide the number.
 */
#include "platform/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/last_error.h"

namespace oq::platform {
namespace {

TEST(LastError, ErrnoMapsToWin32Numbers) {
    using posix::ErrnoUse;
    using posix::Win32FromErrno;
    struct Case {
        int err;
        ErrnoUse use;
        std::uint32_t expected;
    };
    // One errno can give two numbers: EEXIST is 80 when creating a file but 183 when creating a
    // directory or renaming.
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
    // EDOM has no row above; the number it maps to must be one without a message text.
    EXPECT_FALSE(SystemMessageText(Win32FromErrno(EDOM), text));
}

}  // namespace
}  // namespace oq::platform
