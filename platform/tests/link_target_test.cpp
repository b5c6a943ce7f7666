/*
 * Builds real files and links in a temporary directory and compares the path that
 * LinkTargetResolve returns for them. Resolved wraps the calls that must succeed, while the
 * refused loop is called directly. The link chains are skipped under wine.
 */
#include "platform/link_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/temp_dir.h"
#include "platform/testing/wine.h"

namespace oq::platform {
namespace {

namespace fs = std::filesystem;

std::u16string Resolved(const std::u16string& path) {
    // The marker shows up in the caller's comparison if a call reports success without writing a
    // target.
    std::u16string target = u"unset";
    EXPECT_TRUE(LinkTargetResolve(path.c_str(), target));
    return target;
}

TEST(LinkTarget, PathsWithoutALinkComeBackAsGiven) {
    oq::testing::TempDir dir;
    dir.Write("file", "x");
    EXPECT_EQ(Resolved(dir.Wide("file")), dir.Wide("file"));
    EXPECT_EQ(Resolved(dir.Wide("missing")), dir.Wide("missing"));
}

TEST(LinkTarget, ChainsOfLinksEndAtTheFileTheyName) {
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine makes no symbolic links";
    oq::testing::TempDir dir;
    dir.Write("file", "x");
    fs::create_directory(dir.Path() / "sub");
    // Relative links are taken from the link's own folder.
    fs::create_symlink("../file", dir.Path() / "sub" / "up");
    fs::create_symlink(dir.Path() / "sub" / "up", dir.Path() / "absolute");
    EXPECT_TRUE(fs::equivalent(fs::path(Resolved(dir.Wide("absolute"))), dir.Path() / "file"));
#ifndef _WIN32
    // Traced: absolute names sub/up, which holds ../file; joined to that link's own folder this
    // gives sub/../file, with the dots kept as text.
    EXPECT_EQ(Resolved(dir.Wide("absolute")), dir.Wide("sub/../file"));
    // A link to nothing resolves to the name it holds.
    fs::create_symlink("gone", dir.Path() / "dangling");
    EXPECT_EQ(Resolved(dir.Wide("dangling")), dir.Wide("gone"));
    // A loop of links is refused.
    fs::create_symlink("loop", dir.Path() / "loop");
    std::u16string target;
    EXPECT_FALSE(LinkTargetResolve(dir.Wide("loop").c_str(), target));
#endif
}

}  // namespace
}  // namespace oq::platform
