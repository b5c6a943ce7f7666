// Every file call of a save over an existing file failing in turn, and every allocation of the
// saves that the allocation sweep of the held writer leaves out: each failure is reported, the
// file keeps its old bytes (a new file is not made), a held file stays held, and no temporary
// file is left.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <xercesc/dom/DOMException.hpp>

#include "host/dom_save.h"
#include "host/error_value.h"
#include "host/tests/dom_document_util.h"
#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"

namespace {

using Content = std::map<std::string, std::string>;
using oq::testing::Seam;
using oq::xml::dom::Save;

// Whether a handle holds the file against a read-write open.
bool Held(const std::u16string& path) {
    const oq::platform::FileHandle handle =
        oq::platform::FileOpen(path.c_str(), oq::platform::FileAccess::ReadWrite,
                               oq::platform::FileDisposition::OpenExisting);
    if (handle == oq::platform::kInvalidFileHandle) {
        return oq::platform::LastErrorGet() == oq::platform::kErrorSharingViolation;
    }
    oq::platform::FileClose(handle);
    return false;
}

TEST(DomSaveFaultSweep, EveryFaultLeavesTheOldFile) {
    const oq::testing::TempDir dir;
    const std::u16string path = dir.Wide("h.qrv");
    oq::xml::testing::DocumentPtr document = oq::xml::testing::NewDocument();
    for (int i = 0; i < 3; ++i) oq::xml::testing::Child(document.get(), u"value", u"text & <more>");
    struct Case {
        const char* name;
        bool openExisting;
        bool lockFile;
        Content before;
        std::vector<Seam> seams;
    };
    // The held writer's allocations have their own sweep (FailedSaveTest).
    const Case cases[] = {
        {"held file", true, true, {{"h.qrv", "old header"}}, oq::testing::FileSeams()},
        {"file opened at the save",
         true,
         false,
         {{"h.qrv", "old header"}},
         oq::testing::AllSeams()},
        {"new file", false, false, {}, oq::testing::AllSeams()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Save> save;
        const auto setup = [&] {
            save.reset();
            oq::testing::FolderLay(dir.Path(), c.before);
            bool effective = true;
            save = std::make_unique<Save>(oq::rgo::String(path.c_str()), false, c.openExisting,
                                          c.lockFile, effective);
        };
        const auto run = [&] {
            try {
                save->Write(document.get(), false, nullptr, nullptr);
                return true;
            } catch (const DataCache::ToIntMsgVq&) {
            } catch (const std::bad_alloc&) {
            } catch (const xercesc::DOMException&) {
            }
            return false;
        };
        setup();
        ASSERT_TRUE(run());
        save.reset();
        const Content saved = oq::testing::FolderContent(dir.Path());
        ASSERT_EQ(saved.size(), 1u);
        const oq::testing::SeamCounts calls = oq::testing::Sweep(
            c.seams, 0, setup, run,
            [&] {
                EXPECT_EQ(Held(path), c.lockFile);
                save.reset();
                oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), c.before);
            },
            [&] {
                // A saved file that could not be held again is held by the next save.
                if (c.lockFile && !Held(path)) {
                    EXPECT_TRUE(run());
                }
                EXPECT_EQ(Held(path), c.lockFile);
                save.reset();
                oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), saved);
            });
        save.reset();
        // The temporary is made by the temporary-name call, so a new file is opened by nothing.
        EXPECT_EQ(calls.at(Seam::Open) > 0u, !c.before.empty());
        EXPECT_EQ(calls.at(Seam::TempName), 1u);
        EXPECT_EQ(calls.at(Seam::Write), saved.at("h.qrv").size());
    }
}

}  // namespace
