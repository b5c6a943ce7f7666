/*
 * Checks that FileOpenRegular opens a regular file for reading and gives the invalid handle for a
 * missing name, a directory, the null device and a FIFO. Each error is read straight after the
 * refusal it belongs to.
 */
#include "platform/file_regular.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/last_error.h"
#include "platform/path_style.h"
#include "platform/testing/hostile_input.h"
#include "platform/testing/temp_dir.h"

namespace oq::platform {
namespace {

TEST(FileOpenRegular, ReadsARegularFileAndRefusesEverythingElse) {
    const testing::TempDir dir;
    dir.Write("file.txt", "abc");
    const FileHandle file = FileOpenRegular(dir.Wide("file.txt").c_str());
    ASSERT_NE(file, kInvalidFileHandle);
    char buffer[8] = {};
    std::uint32_t done = 0;
    EXPECT_TRUE(FileRead(file, buffer, sizeof buffer, done));
    EXPECT_EQ(std::string(buffer, done), "abc");
    EXPECT_TRUE(FileClose(file));

    EXPECT_EQ(FileOpenRegular(dir.Wide("missing.txt").c_str()), kInvalidFileHandle);
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
    // For a directory just the refusal is checked, not the error code.
    EXPECT_EQ(FileOpenRegular(dir.Wide().c_str()), kInvalidFileHandle);

    const bool windows = kNativePathStyle == PathStyle::Windows;
    // A plain open of the null device succeeds, so this refusal has to come from a check of the
    // file's kind.
    EXPECT_EQ(FileOpenRegular(windows ? u"NUL" : u"/dev/null"), kInvalidFileHandle);
    EXPECT_EQ(LastErrorGet(), kErrorNotRegularFile);
    if (testing::FifoCreate(dir.Path() / "fifo")) {
        // No writer: a blocking open would wait for one for ever.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(FileOpenRegular(dir.Wide("fifo").c_str()), kInvalidFileHandle);
        EXPECT_EQ(LastErrorGet(), kErrorNotRegularFile);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

}  // namespace
}  // namespace oq::platform
