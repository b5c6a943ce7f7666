/*
 * Checks directory listing against a scratch folder and the two name matchers against tables. The
 * listing tests make real files, read them back through an open, next and close cycle, and compare
 * the names in order, with separate expectations where Windows and POSIX differ. The matcher tests
 * touch no disk: small wrappers turn strings into the pointer and length pairs that the matchers
 * take.
 */
#include "platform/dir_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/testing/temp_dir.h"

namespace oq::platform {
namespace {

// Uses EXPECT and an explicit null check because the ASSERT macros return without a value and so
// cannot stand in a function that returns a vector.
std::vector<DirEntry> ListAll(const std::u16string& directory) {
    std::vector<DirEntry> entries;
    DirListing* listing = DirOpen(directory.c_str());
    EXPECT_NE(listing, nullptr);
    if (listing == nullptr) return entries;
    for (DirEntry entry; DirNext(listing, entry);) entries.push_back(entry);
    DirClose(listing);
    return entries;
}

TEST(DirList, ListsEveryNameSortedAndSkipsNamesThatCannotBeNamedBack) {
    oq::testing::TempDir dir;
    // Created out of order, so a listing in creation order would fail the comparison below.
    for (const char16_t* name : {u"b", u"a", u"B", u"\u00E4"}) {
        std::ofstream(dir.Path() / name) << "x";
    }
#ifndef _WIN32
    // Names that are no UTF-8 or that hold '\' cannot be named back on POSIX.
    for (const char* name : {"\xFF" "bad", "back\\slash"}) {
        // The first name is written as two literals because a hex escape runs on as long as hex
        // digits follow: "\xFFbad" would be one oversized escape.
        std::ofstream(dir.Path() / name) << "x";
    }
#endif
    std::filesystem::create_directory(dir.Path() / "sub");
    std::vector<std::u16string> names;
    std::vector<std::u16string> directories;
    for (const DirEntry& entry : ListAll(dir.Wide())) {
        names.push_back(entry.name);
        if (entry.isDirectory) directories.push_back(entry.name);
    }
#ifdef _WIN32
    // File names ignore case on Windows: "B" opened the file "b".
    EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u"a", u"b", u"sub", u"\u00E4"}));
#else
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u".", u"..", u"B", u"a", u"b", u"sub", u"\u00E4"}));
#endif
    EXPECT_EQ(directories, (std::vector<std::u16string>{u".", u"..", u"sub"}));
}

TEST(DirList, MissingDirectoryFailsWithLastError) {
    oq::testing::TempDir dir;
    EXPECT_EQ(DirOpen(dir.Wide("missing").c_str()), nullptr);
    // Windows looks for "missing\*", whose folder is the missing path.
#ifdef _WIN32
    EXPECT_EQ(LastErrorGet(), kErrorPathNotFound);
#else
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
#endif
}

bool Wildcard(const std::u16string& pattern, const std::u16string& name) {
    return WildcardMatch(pattern.data(), static_cast<std::uint32_t>(pattern.size()), name.data(),
                         static_cast<std::uint32_t>(name.size()));
}

bool Stem(const std::u16string& stem, const std::u16string& name) {
    return StemMatch(stem.data(), static_cast<std::uint32_t>(stem.size()), name.data(),
                     static_cast<std::uint32_t>(name.size()));
}

// One row of a match table. The stem test reuses it, with `pattern` holding the stem.
struct MatchCase {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
};

TEST(DirMatch, WildcardFollowsTheWindowsRule) {
    // "meas.*" also matches plain "meas", so a final ".*" accepts a name without an extension, yet
    // "measx" fails. '?' needs a unit here: "a?c" refuses "ac". The row of many 'a's has no 'b' to
    // end on, which makes a matcher that backtracks try many splits before it gives up.
    const MatchCase cases[] = {
        {u"meas.*", u"meas", true},          {u"meas.*", u"meas.qrv", true},
        {u"meas.*", u"meas.qrv.log", true},  {u"meas.*", u"MEAS.QRX", true},
        {u"meas.*", u"measx", false},        {u"meas.*", u"xmeas.q", false},
        {u"*.*", u"noext", true},            {u"*", u"", true},
        {u"a?c", u"abc", true},              {u"a?c", u"ac", false},
        {u"*.qrv", u"A.QRV", true},          {u"*.qrv", u"a.qrvx", false},
        {u"m*s*.q?v", u"meas.qrv", true},    {u"*a*a*a*b", u"aaaaaaaaaaaaaaaaaaaaaa", false},
        {u"\u00E4*", u"\u00C4x", true},      {u"", u"", true},
        {u"", u"a", false},
    };
    for (const MatchCase& c : cases) {
        // Streams do not print char16_t text as characters, so the failure message goes through a
        // path.
        EXPECT_EQ(Wildcard(c.pattern, c.name), c.match)
            << std::filesystem::path(c.pattern) << " " << std::filesystem::path(c.name);
    }
}

TEST(DirMatch, StemMatchesLiterallyWithoutCase) {
    // The name must equal the stem or go on with a dot: "meas" takes "meas." and "Meas.q.log" but
    // not "measx". '*' and '?' are plain characters, so "a*" takes "a*.qrv" and refuses "abc.qrv".
    const MatchCase cases[] = {
        {u"a*", u"a*.qrv", true},    {u"a*", u"abc.qrv", false}, {u"meas", u"MEAS", true},
        {u"meas", u"meas.", true},   {u"meas", u"Meas.q.log", true}, {u"meas", u"measx", false},
        {u"meas", u"mea", false},    {u"a?", u"ab", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(Stem(c.pattern, c.name), c.match)
            << std::filesystem::path(c.pattern) << " " << std::filesystem::path(c.name);
    }
}

}  // namespace
}  // namespace oq::platform
