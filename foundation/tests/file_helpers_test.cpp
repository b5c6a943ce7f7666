#include "foundation/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "foundation/file_codes.h"
#include "foundation/tests/file_io_test_util.h"

namespace oq::util::file {
namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public testing::FileLayerTest {
  protected:
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(FileHelpersTest, DeleteAllExtensionsTakesTheNameLiterally) {
    // "mis.qrv" would go if "m*s" below were a wildcard.
    std::set<std::string> kept = {"measx", "other.qrv", "[m]eas.qrv", "mis.qrv"};
#ifndef _WIN32
    kept.insert("m*s.qrv");  // '*' is a valid name character on POSIX; Windows refuses it
#endif
    for (const char* name : {"meas", "meas.qrv", "MEAS.QRX", "meas.qrv.log"}) dir.Write(name, "x");
    for (const std::string& name : kept) dir.Write(name, "x");
    fs::create_directory(dir.Path() / "meas.d");
    dir.Write("meas.d/meas.qrv", "x");
    kept.insert("meas.d");

    FilesDeleteAllExtensions(String("meas"));
    EXPECT_EQ(Names(), kept);
    EXPECT_TRUE(fs::exists(dir.Path() / "meas.d" / "meas.qrv"));

    // The extension of the path plays no part; an empty name deletes nothing.
    dir.Write("meas.b01", "x");
    FilesDeleteAllExtensions(String("meas.qrv"));
    EXPECT_EQ(Names(), kept);
    FilesDeleteAllExtensions(String(""));
    FilesDeleteAllExtensions(String(".qrv"));
    EXPECT_EQ(Names(), kept);
    // The literal stem takes "m*s.qrv" where there is one, and nothing else.
    FilesDeleteAllExtensions(String("m*s"));
    kept.erase("m*s.qrv");
    EXPECT_EQ(Names(), kept);
}

TEST_F(FileHelpersTest, ByteOrderMarkWriteTestAndSize) {
    {
        FileIOPtr file = Make("bom", false);
        ByteOrderMarkWrite(*file);
        EXPECT_TRUE(ByteOrderMarkTest(*file));
    }
    EXPECT_EQ(dir.Read("bom"), "\xFF\xFE");
    EXPECT_TRUE(FileByteOrderMarkTest(String("bom")));
    EXPECT_EQ(FileSizeGetByName(String("bom")), 2u);

    dir.Write("short", "\xFF");
    dir.Write("other", "\xFE\xFF");
    EXPECT_FALSE(FileByteOrderMarkTest(String("short")));  // a failed read is no mark
    EXPECT_FALSE(FileByteOrderMarkTest(String("other")));
    // The open is no part of the test: a missing file raises.
    testing::ExpectRaised([&] { FileByteOrderMarkTest(String("missing")); }, code::kOpenFailed,
                          OpenMessage(u"Unable to open ", "missing", true, 2));
    EXPECT_THROW(FileSizeGetByName(String("missing")), Exception);
}

TEST_F(FileHelpersTest, FileIOPtrHoldsOneReference) {
    IFileIO* file = FileIOCreate(String("f"), false);
    {
        FileIOPtr taken(file, false);
        FileIOPtr shared(file, true);
        EXPECT_EQ(file->AddRef(), 3u);
        EXPECT_EQ(file->Release(), 2u);
        FileIOPtr moved(std::move(shared));
        EXPECT_EQ(shared.Get(), nullptr);
        EXPECT_EQ(moved.Get(), file);
        moved = FileIOPtr();
        EXPECT_EQ(file->AddRef(), 2u);
        file->Release();
    }
    // The last holder released the object; a leak checker sees the rest.
    FileIOPtr empty;
    EXPECT_FALSE(empty);
}

}  // namespace
}  // namespace oq::util::file
