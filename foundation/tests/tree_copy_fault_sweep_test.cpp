// Every allocation and every file call of a tree copy failing in turn. The tree is copied file
// by file: a failure is reported and leaves every target file either as it was or a whole copy
// of its source, the source tree unchanged, and no temporary file.
#include <gtest/gtest.h>

#include "foundation/os_files.h"
#include "foundation/tests/os_files_sweep.h"

namespace oq::rgo::osdep::testing {
namespace {

TEST(TreeCopyFaultSweep, EveryFaultLeavesWholeFilesOnly) {
    const oq::testing::TempDir dir;
    const Content source{{"a", "<dir>"}, {"a/x", "file x"}, {"a/sub", "<dir>"}, {"a/sub/y", ""}};
    struct Case {
        const char* name;
        Content target;
    };
    const Case cases[] = {
        {"into new directories", {}},
        {"over an existing tree", {{"b", "<dir>"}, {"b/x", "old x"}, {"b/keep", "kept"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Content before = source;
        before.insert(c.target.begin(), c.target.end());
        Content whole = before;
        for (const auto& [name, bytes] : source) whole["b" + name.substr(1)] = bytes;
        // A target entry is an old one or the copy of the source entry of the same name.
        const auto expectWhole = [&](const std::string& name, const std::string& bytes) {
            const auto copied = source.find("a" + name.substr(1));
            const auto old = c.target.find(name);
            EXPECT_TRUE((copied != source.end() && copied->second == bytes) ||
                        (old != c.target.end() && old->second == bytes))
                << name << " holds " << bytes.size() << " bytes";
        };
        const oq::testing::SeamCounts calls = oq::testing::SweepFolder(
            dir.Path(), before, whole, oq::testing::AllSeams(), kCopyBuffer,
            [&] { return Succeeds([&] { TreeCopy(PathIn(dir, "a"), PathIn(dir, "b")); }); },
            [&](const Content& after) {
                for (const auto& [name, bytes] : before) EXPECT_EQ(after.count(name), 1u) << name;
                for (const auto& [name, bytes] : after) {
                    if (name[0] == 'a') {
                        EXPECT_EQ(bytes, before.at(name)) << name;
                    } else {
                        ASSERT_EQ(name[0], 'b') << name;
                        expectWhole(name, bytes);
                    }
                }
            });
        EXPECT_GT(calls.at(Seam::Alloc), 0u);
        EXPECT_EQ(calls.at(Seam::Write), 6u);
        EXPECT_EQ(calls.at(Seam::Open), 2u);
        EXPECT_EQ(calls.at(Seam::TempName), 2u);
    }
}

}  // namespace
}  // namespace oq::rgo::osdep::testing
