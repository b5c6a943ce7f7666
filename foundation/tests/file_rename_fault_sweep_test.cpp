// Every allocation and every file call of a file move failing in turn: the move replaces the
// target whole or reports the failure and leaves both files as they were.
#include <gtest/gtest.h>

#include "foundation/os_files.h"
#include "foundation/tests/os_files_sweep.h"

namespace oq::rgo::osdep::testing {
namespace {

TEST(FileRenameFaultSweep, EveryFaultLeavesBothFiles) {
    const oq::testing::TempDir dir;
    const Content cases[] = {
        {{"source", "moved bytes"}, {"target", "old target"}},
        {{"source", "moved bytes"}},
    };
    for (const Content& before : cases) {
        oq::testing::SweepFolder(
            dir.Path(), before, {{"target", "moved bytes"}}, oq::testing::AllSeams(), 0,
            [&] {
                return Succeeds([&] { FileRename(PathIn(dir, "source"), PathIn(dir, "target")); });
            },
            [&](const Content& after) { oq::testing::ExpectContent(after, before); });
    }
}

}  // namespace
}  // namespace oq::rgo::osdep::testing
