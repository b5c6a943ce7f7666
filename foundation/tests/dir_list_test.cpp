/*
 * Runs both forms of DirectoryList against real files in a temporary folder: one takes a wildcard
 * pattern and a reusable FindHandle, the other a folder and a literal stem. The tests create files
 * with Touch, list them, and pass the paths to Names, which checks and removes the folder prefix
 * so that sets of bare names can be compared.
 */
#include "foundation/dir_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/dir_list.h"
#include "platform/testing/temp_dir.h"

namespace oq::rgo::osdep {
namespace {

namespace fs = std::filesystem;

class DirListTest : public ::testing::Test {
protected:
    // The stream is a temporary, so the file is closed before the next statement lists the folder.
    void Touch(const std::string& name) { std::ofstream(dir.Path() / name) << "x"; }
    // The names found, as a set: the order is the system's.
    static std::set<std::u16string> Names(const Vector<String>& paths, const String& prefix) {
        std::set<std::u16string> names;
        for (const String* path = paths.Begin(); path != paths.End(); ++path) {
            EXPECT_EQ(path->Substring(0, prefix.Length()).Compare(prefix), 0);
            names.insert(std::u16string(path->Begin() + prefix.Length(), path->End()));
        }
        return names;
    }
    // Ends with the separator, which the paths found must contain even when the folder was given
    // without one.
    String Prefix() const { return String((dir.Wide() + u"/").c_str()); }

    oq::testing::TempDir dir;
};

TEST_F(DirListTest, WildcardPatternListsMatchingNamesAndDirectories) {
    for (const char* name : {"meas", "meas.qrv", "meas.qrv.log", "MEAS.QRX", "measx"}) {
        Touch(name);
    }
    fs::create_directory(dir.Path() / "meas.d");
    FindHandle handle;
    // "meas" matches although it has no dot, and "MEAS.QRX" although its case differs; "measx"
    // does not.
    const Vector<String> found = DirectoryList(handle, Prefix() + u"meas.*");
    EXPECT_EQ(Names(found, Prefix()), (std::set<std::u16string>{u"meas", u"meas.qrv",
                                                                u"meas.qrv.log", u"MEAS.QRX",
                                                                u"meas.d"}));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(DirectoryList(handle, Prefix() + u"none.*").Size(), 0u);
    // A missing folder gives an empty list, not an exception.
    EXPECT_EQ(DirectoryList(handle, Prefix() + u"missing/*").Size(), 0u);
    // The bare wildcard also lists the parent entry, so a caller who wants real names must skip
    // it.
    EXPECT_EQ(Names(DirectoryList(handle, Prefix() + u"*"), Prefix()).count(u".."), 1u);
}

TEST_F(DirListTest, AHandleStillOpenIsClosedFirst) {
    Touch("meas.qrv");
    FindHandle handle;
    // Set directly, to put the handle in the state of a listing that was never finished.
    handle.listing = platform::DirOpen(dir.Wide().c_str());  // LeakSanitizer sees it if kept
    ASSERT_TRUE(handle.IsOpen());
    EXPECT_EQ(Names(DirectoryList(handle, Prefix() + u"meas.*"), Prefix()),
              (std::set<std::u16string>{u"meas.qrv"}));
    EXPECT_FALSE(handle.IsOpen());
}

// Windows names cannot hold '*': there the stem finds nothing, where a wildcard would find the
// other names.
TEST_F(DirListTest, LiteralStemTreatsWildcardsAsPlainUnits) {
    for (const char* name : {"abc.qrv", "ab"}) Touch(name);
#ifndef _WIN32
    // After the stem a name must end or go on with a dot, so "a*x" is left out. The last name is
    // not valid UTF-8 and is not listed either.
    for (const char* name : {"a*.qrv", "A*", "a*x", "a*.\xFF"}) Touch(name);
    const std::set<std::u16string> expected = {u"a*.qrv", u"A*"};
#else
    const std::set<std::u16string> expected;
#endif
    const Vector<String> found = DirectoryList(String(dir.Wide().c_str()), String(u"a*"));
    EXPECT_EQ(Names(found, Prefix()), expected);
}

}  // namespace
}  // namespace oq::rgo::osdep
