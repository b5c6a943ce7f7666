#include "platform/current_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/last_error.h"
#include "platform/os_version.h"
#include "platform/testing/temp_dir.h"

namespace oq::platform {
namespace {

namespace fs = std::filesystem;

// Restores the process's current directory after each test.
class CurrentDirTest : public ::testing::Test {
protected:
    ~CurrentDirTest() override { fs::current_path(saved); }

    fs::path saved = fs::current_path();
    oq::testing::TempDir dir;
};

// A current directory on Windows holds fewer than MAX_PATH units (wine even corrupts its heap
// for a longer one); POSIX takes any length.
#ifdef _WIN32
constexpr int kDeepLevels = 3;
constexpr std::size_t kDeepLength = 180;
#else
constexpr int kDeepLevels = 12;
constexpr std::size_t kDeepLength = 700;
#endif

TEST_F(CurrentDirTest, SetAndGetOfAPathLongerThanTheFirstBuffer) {
    fs::path deep = dir.Path();
    for (int i = 0; i < kDeepLevels; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(deep);
    ASSERT_TRUE(CurrentDirectorySet(deep.u16string().c_str()));
    std::u16string current;
    ASSERT_TRUE(CurrentDirectoryGet(current));
    EXPECT_EQ(current, deep.u16string());
    EXPECT_GT(current.size(), kDeepLength);
}

// POSIX removes a process's current directory, and the query then fails with 2. Windows refuses
// to remove it, so it stays the answer.
TEST_F(CurrentDirTest, RemovedCurrentDirectoryGivesFileNotFound) {
    fs::create_directory(dir.Path() / "gone");
    ASSERT_TRUE(CurrentDirectorySet(dir.Wide("gone").c_str()));
    std::error_code error;
    const bool removed = fs::remove(dir.Path() / "gone", error);
    std::u16string current = u"kept";
#ifdef _WIN32
    EXPECT_FALSE(removed);
    ASSERT_TRUE(CurrentDirectoryGet(current));
    EXPECT_EQ(current, dir.Wide("gone"));
#else
    ASSERT_TRUE(removed) << error.message();
    EXPECT_FALSE(CurrentDirectoryGet(current));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
    EXPECT_EQ(current, u"kept");
#endif
}

TEST_F(CurrentDirTest, SetToAMissingDirectoryFails) {
    EXPECT_FALSE(CurrentDirectorySet(dir.Wide("missing").c_str()));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
    EXPECT_EQ(fs::current_path(), saved);
}

TEST(OsVersion, IsAnNtVersionThatNoTestMatches) {
    const OsVersion version = OsVersionGet();
    EXPECT_EQ(version.platformId, 2u);
    EXPECT_EQ(version.major, 6u);
    EXPECT_EQ(version.minor, 2u);
}

}  // namespace
}  // namespace oq::platform
