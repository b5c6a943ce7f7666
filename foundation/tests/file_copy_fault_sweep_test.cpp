// Every allocation and every file call of a file copy failing in turn: the copy reads the
// source and writes a temporary file beside the target, and whatever fails, the failure is
// reported and the folder is left as it was.
#include <gtest/gtest.h>

#include "foundation/os_files.h"
#include "foundation/tests/os_files_sweep.h"

namespace oq::rgo::osdep::testing {
namespace {

TEST(FileCopyFaultSweep, EveryFaultLeavesTheFolderAsItWas) {
    const oq::testing::TempDir dir;
    const std::string source = ThreeBuffers();
    const Content copied{{"source", source}, {"target", source}};
    struct Case {
        const char* name;
        Content before;
    };
    const Case cases[] = {
        {"over an existing target", {{"source", source}, {"target", "old target"}}},
        {"to a new target", {{"source", source}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const oq::testing::SeamCounts calls = oq::testing::SweepFolder(
            dir.Path(), c.before, copied, oq::testing::AllSeams(), kCopyBuffer,
            [&] {
                return Succeeds([&] { FileCopy(PathIn(dir, "source"), PathIn(dir, "target")); });
            },
            [&](const Content& after) { oq::testing::ExpectContent(after, c.before); });
        EXPECT_GT(calls.at(Seam::Alloc), 0u);
        EXPECT_EQ(calls.at(Seam::Open), 1u);
        EXPECT_EQ(calls.at(Seam::TempName), 1u);
        EXPECT_EQ(calls.at(Seam::Read), 4u);
        EXPECT_EQ(calls.at(Seam::Write), source.size());
    }
}

}  // namespace
}  // namespace oq::rgo::osdep::testing
