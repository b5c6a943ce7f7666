// Every allocation and every file call of the byte file's Write, Fill and Truncate failing in
// turn, each through a new file object that is closed at the end. These change the file in
// place: a failure is reported, and the file holds its old bytes with at most a first part of
// the change written, nothing past it (a failing close comes after the whole change).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "foundation/file_exception.h"
#include "foundation/file_io.h"
#include "foundation/file_io_ptr.h"
#include "foundation/string_base.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"

namespace oq::util::file {
namespace {

using Content = std::map<std::string, std::string>;

struct Case {
    const char* name;
    Content before;          // "f" absent: a new file
    std::uint64_t position;  // where the change starts
    std::string change;      // the bytes it writes there
    bool empties;            // the whole change leaves no bytes
    std::function<void(IFileIO&)> apply;
};

// `old` with the first `done` bytes of the change at `position` written.
std::string PartlyChanged(std::string old, const Case& c, std::size_t done) {
    const std::size_t end = static_cast<std::size_t>(c.position) + done;
    if (old.size() < end) old.resize(end, '\0');
    std::copy_n(c.change.begin(), done, old.begin() + static_cast<std::ptrdiff_t>(c.position));
    return old;
}

TEST(ByteFileFaultSweep, EveryFaultLeavesAFirstPartOfTheChange) {
    const oq::testing::TempDir dir;
    const std::string old = "0123456789abcdefghij";
    const std::string data = "WRITTEN BYTES";
    const Case cases[] = {
        {"write inside",
         {{"f", old}},
         4,
         data,
         false,
         [&](IFileIO& file) { file.WriteAt(4, data.size(), data.data()); }},
        {"write past the end",
         {{"f", old}},
         15,
         data,
         false,
         [&](IFileIO& file) { file.WriteAt(15, data.size(), data.data()); }},
        {"write to a new file",
         {},
         0,
         data,
         false,
         [&](IFileIO& file) { file.Write(data.size(), data.data()); }},
        {"fill",
         {{"f", old}},
         8,
         std::string(30, 'z'),
         false,
         [](IFileIO& file) { file.Fill(8, 30, 'z'); }},
        {"truncate", {{"f", old}}, 0, "", true, [](IFileIO& file) { file.Truncate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = c.before.find("f");
        const std::string start = found == c.before.end() ? "" : found->second;
        const std::string complete = c.empties ? "" : PartlyChanged(start, c, c.change.size());
        const auto run = [&] {
            try {
                FileIOPtr file(FileIOCreate(rgo::String(dir.Wide("f").c_str()), false), false);
                c.apply(*file);
                file->Close();
                return true;
            } catch (const Exception&) {
            } catch (const std::bad_alloc&) {
            }
            return false;
        };
        const oq::testing::SeamCounts calls = oq::testing::SweepFolder(
            dir.Path(), c.before, {{"f", complete}}, oq::testing::AllSeams(), 0, run,
            [&](const Content& after) {
                if (after.empty() && c.before.empty()) return;  // nothing was created
                ASSERT_EQ(after.size(), 1u) << oq::testing::ContentList(after);
                ASSERT_EQ(after.count("f"), 1u) << oq::testing::ContentList(after);
                const std::string& bytes = after.at("f");
                bool partial = bytes == complete;
                for (std::size_t done = 0; done <= c.change.size() && !partial; ++done) {
                    partial = bytes == PartlyChanged(start, c, done);
                }
                EXPECT_TRUE(partial) << "holds \"" << bytes << "\"";
            });
        EXPECT_EQ(calls.at(oq::testing::Seam::Open), 1u);
        EXPECT_EQ(calls.at(oq::testing::Seam::Close), 1u);
        EXPECT_EQ(calls.at(oq::testing::Seam::Write), c.change.size());
    }
}

}  // namespace
}  // namespace oq::util::file
