// Every allocation and file call of a copy, rename and delete of a file set failing in turn:
// a failure leaves both folders as they were, a success leaves exactly the new sets.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <map>
#include <string>

#include "host/error_value.h"
#include "host/file_set.h"
#include "host/tests/file_set_test_util.h"
#include "platform/testing/fault_sweep.h"

namespace {

using oq::host::testing::FileSetTest;
using oq::host::testing::HeaderText;
using oq::testing::Seam;
using Files = std::map<std::string, std::string>;

// A file made under a temporary name: an aside whose final delete was the failed call, or the
// crash journal, which the next operation on the set replays and deletes.
bool IsTemporary(const std::string& name) {
    const std::string base = name.substr(name.find_last_of('/') + 1);
    const auto endsWith = [&base](const std::string& tail) {
        return base.size() > tail.size() + 1 &&
               base.compare(base.size() - tail.size(), tail.size(), tail) == 0;
    };
    return base[0] == '.' && (endsWith(".tmp") || endsWith(".journal"));
}

Files WithoutTemporaries(Files content) {
    for (auto entry = content.begin(); entry != content.end();) {
        entry = IsTemporary(entry->first) ? content.erase(entry) : std::next(entry);
    }
    return content;
}

class FileSetSweep : public FileSetTest {
  protected:
    // Runs `change` on `before` once to learn the result, then sweeps every seam over it. A
    // failure must leave `before` (or pass `failed` when given).
    void SweepChange(const Files& before, const std::function<void()>& change,
                     const std::function<void(const Files&)>& failed = nullptr) {
        oq::host::testing::MakeWritable(dir.Path());
        oq::testing::FolderLay(dir.Path(), before);
        change();
        const Files after = Content();
        ASSERT_NE(after, before);
        const auto run = [&] {
            try {
                change();
                return true;
            } catch (const DataCache::ToIntMsgVq&) {
                return false;
            } catch (const std::exception&) {
                return false;
            }
        };
        for (const Seam seam : oq::testing::AllSeams()) {
            oq::testing::Sweep(
                {seam}, 64,
                [&] {
                    oq::host::testing::MakeWritable(dir.Path());
                    oq::testing::FolderLay(dir.Path(), before);
                },
                run,
                [&] {
                    if (failed) {
                        failed(Content());
                    } else {
                        oq::testing::ExpectContent(Content(), before);
                    }
                },
                [&] {
                    const Files content = Content();
                    oq::testing::ExpectContent(
                        seam == Seam::Delete ? WithoutTemporaries(content) : content, after);
                });
            if (HasFatalFailure()) return;
        }
    }
};

Files Set(const std::string& header, const std::vector<std::string>& urls, const Files& bulk) {
    Files files = bulk;
    files[header] = HeaderText(urls);
    return files;
}

const Files kSource = Set("data.qrv", {"data.qrx", "sub/data_1.qrx"},
                          {{"data.qrx", "first bulk file"},
                           {"sub", "<dir>"},
                           {"sub/data_1.qrx", "second bulk file"},
                           {"other", "<dir>"}});

// The source and, in "other", a set of the target's names with other content, plus a file of
// no set.
Files WithTargetSet() {
    Files files = kSource;
    files["other/new.qrv"] = HeaderText({"new.qrx", "new_1.qrx"});
    files["other/new.qrx"] = "old first";
    files["other/new_1.qrx"] = "old second";
    files["other/unrelated.txt"] = "kept";
    return files;
}

TEST_F(FileSetSweep, CopyIntoANewFolder) {
    SweepChange(kSource, [&] { files->Copy(P("data.qrv"), P("other/new.qrv")); });
}

TEST_F(FileSetSweep, CopyOverAnExistingSet) {
    SweepChange(WithTargetSet(), [&] { files->Copy(P("data.qrv"), P("other/new.qrv")); });
}

TEST_F(FileSetSweep, CopyOfAReadOnlyHeaderAndBulkFile) {
    const auto copy = [&] {
        ReadOnly("data.qrv");
        ReadOnly("data.qrx");
        files->Copy(P("data.qrv"), P("other/new.qrv"));
    };
    // The layout cannot carry the attribute, so the change sets it.
    oq::testing::FolderLay(dir.Path(), kSource);
    copy();
    EXPECT_TRUE(IsReadOnly("other/new.qrv"));
    EXPECT_TRUE(IsReadOnly("other/new.qrx"));
    SweepChange(kSource, copy);
}

TEST_F(FileSetSweep, RenameIntoANewFolder) {
    SweepChange(kSource, [&] { files->Rename(P("data.qrv"), P("other/new.qrv")); });
}

TEST_F(FileSetSweep, RenameOverAnExistingSet) {
    SweepChange(WithTargetSet(), [&] { files->Rename(P("data.qrv"), P("other/new.qrv")); });
}

TEST_F(FileSetSweep, RenameOntoItself) {
    Files source = kSource;
    source["data.qrv"] = HeaderText({"./data.qrx", "sub/data_1.qrx"});
    SweepChange(source, [&] { files->Rename(P("data.qrv"), P("data.qrv")); });
}

TEST_F(FileSetSweep, Delete) {
    Files before = kSource;
    before["other/unrelated.txt"] = "kept";
    const Files set = {{"data.qrv", ""}, {"data.qrx", ""}, {"sub/data_1.qrx", ""}};
    SweepChange(
        before, [&] { files->Delete(P("data.qrv")); },
        [&](const Files& content) {
            for (const auto& [name, bytes] : before) {
                const auto now = content.find(name);
                if (now == content.end()) {
                    EXPECT_TRUE(set.count(name) != 0) << name << " is gone";
                } else {
                    EXPECT_EQ(now->second, bytes) << name;
                }
            }
            EXPECT_LE(content.size(), before.size());
        });
}

}  // namespace
