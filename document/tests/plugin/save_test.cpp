// Saving a file set: read-only sets are refused before anything is touched, and a save that
// fails under any fault leaves every file of the set as it was, or, once the header was
// replaced and only its folder sync failed, the complete new state.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/plugin.h"
#include "host/error_value.h"
#include "host/value_array.h"
#include "host/value_record.h"
#include "platform/fs.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/base_schema.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

namespace {

using oq::rgo::String;

// The constant is here for the effect of its initializer: the registration runs during static
// initialization, before gtest starts a test.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();
// Read() passes this as its count, so a value list of whatever length fits; how many values really
// came is taken from the record afterwards.
constexpr std::int32_t kAll = 0x7FFFFFFF;

// One char comes out per text unit. Units from 128 up turn into '?', so messages with such text
// can still be compared and printed as plain ASCII.
std::string Narrow(const String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.Length(); ++i) {
        out += static_cast<char>(*text[i] < 128 ? *text[i] : '?');
    }
    return out;
}

// A host error's code (0: none) and text; other exceptions fail the test.
template <class Body>
std::pair<std::uint32_t, std::string> Outcome(const Body& body) {
    try {
        body();
    } catch (const DataCache::ToIntMsgVq& error) {
        return {error.CodeGet(), Narrow(error.TextGet())};
    } catch (const DataCache::cErrCodeVq code) {
        return {static_cast<std::uint32_t>(code), ""};
    } catch (const std::bad_alloc&) {
        // A bad_alloc gets a non-zero code like a host error, so callers that test for 0 count it
        // as a failed operation instead of seeing it escape.
        return {81, "bad allocation"};
    }
    return {0, ""};
}

// Rising values that show where they came from: Samples(8, 10) gives 10 to 17, Samples(4, 99)
// gives 99 to 102.
std::vector<double> Samples(std::int32_t n, double base) {
    std::vector<double> values;
    for (std::int32_t k = 0; k < n; ++k) values.push_back(base + k);
    return values;
}

DataCache::ValueRecordVq Record(DataCache::IAttributeVq* attribute, std::int32_t start,
                                const std::vector<double>& values) {
    DataCache::ValueRecordVq record(attribute, start, static_cast<std::int32_t>(values.size()));
    std::vector<double> copy(values);
    // Type 6 is the number the test attributes are created with, and it goes with double data
    // here. The count must match the one given to the record above.
    record.ValuesGet().Set(6, copy.data(), static_cast<std::int32_t>(copy.size()));
    return record;
}

// One open plugin object over the set, with its model.
// The model directory with the base model's schema, shared by every open.
const std::filesystem::path& ModelDirectory() {
    // Function statics: the folder is made at the first call and lives until the program ends. If
    // writing the schema throws, the second static stays uninitialized and the next call tries
    // again.
    static const oq::testing::TempDir models;
    static const bool written = [] {
        testhost::testing::BaseSchemaWrite(models.Path());
        return true;
    }();
    (void)written;
    return models.Path();
}

// Holds a root model, a plugin object and the outcome of opening the set. Host errors during the
// open do not leave the constructor; they land in opened, so a caller checks opened.first before
// it uses meas, Read or Write.
struct Open {
    Open(const std::u16string& header, const char16_t* extra = nullptr) {
        root->BaseModelAttach();
        root->ModelDirectorySet(ModelDirectory().u16string().c_str());
        opened = Outcome([&] {
            // Assigned before the parameters are set and the file is opened, so after a failed
            // open the object is still there for the tests to probe and for Close() to release.
            plugin = new QRV::Plugin();
            plugin->ParameterSet(String(header.c_str()));
            if (extra != nullptr) plugin->ParameterSet(String(extra));
            plugin->FileOpen(root.Get());
        });
        // Stays null when the open failed before the model got this entity; tests of failing opens
        // check for that.
        meas = root->EntityFind(u"Meas");
    }
    // The plugin is released in the destructor body, thus before the root member it was opened
    // with is destroyed.
    ~Open() { Close(); }
    // Clearing the pointer makes a second call harmless: a test may close early, and the
    // destructor closes again.
    void Close() {
        if (plugin != nullptr) plugin->Release();
        plugin = nullptr;
    }
    DataCache::IAttributeVq* Attribute(const char16_t* name) const {
        return meas->AttributeFind(name);
    }
    // Returns the values of one instance's attribute, empty when it has none. Host errors pass on
    // to the caller after the instance is released.
    std::vector<double> Read(std::int64_t id, const char16_t* name) {
        DataCache::IPluginInstanceVq* instance = testhost::Instance::Create(id, meas);
        // Value positions in a record start at 1, while the array read out below is indexed from
        // 0.
        DataCache::ValueRecordVq record(Attribute(name), 1, kAll);
        try {
            plugin->AttributeValueGet(instance, record);
        } catch (...) {
            instance->Release();
            throw;
        }
        instance->Release();
        std::vector<double> out;
        for (std::int32_t i = 0; i < record.ValuesGet().CountGet(); ++i) {
            out.push_back(record.ValuesGet().ConvertedGet<double>(i));
        }
        return out;
    }
    // Replaces values from position start on and leaves the others: writing {7, 8} at 1 over 1, 2,
    // 3 gives 7, 8, 3. A refused write throws here, before a save is tried, once the instance has
    // been released.
    void Write(std::int64_t id, const char16_t* name, std::int32_t start,
               const std::vector<double>& values) {
        DataCache::IPluginInstanceVq* instance = testhost::Instance::Create(id, meas);
        DataCache::ValueRecordVq record = Record(Attribute(name), start, values);
        try {
            plugin->AttributeValueSet(instance, record);
        } catch (...) {
            instance->Release();
            throw;
        }
        instance->Release();
    }

    testhost::RootModel root;
    QRV::Plugin* plugin = nullptr;
    testhost::Entity* meas = nullptr;
    std::pair<std::uint32_t, std::string> opened;
};

class SaveTest : public ::testing::Test {
  protected:
    std::u16string Header() const { return dir.Wide(folder + "set.qrv"); }

    // Three instances, each with inline counts and a block of 8 samples; instance 1 has a
    // second block (other).
    void CreateSet() {
        // The sweeps call this again and again on one directory, so what an earlier round left,
        // temporary files included, has to go first; otherwise the content comparisons would see
        // it.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path() / folder);
        testhost::RootModel root;
        root->BaseModelAttach();
        testhost::Entity* meas =
            root->EntityCreate(u"Meas", root->EntityFind(testhost::kBaseObject), 0);
        testhost::Attribute* counts = meas->AttributeCreate(u"counts", 6, 0, -1);
        testhost::Attribute* samples = meas->AttributeCreate(u"samples", 6, 0, -1);
        // This mark sends the values to a block; counts goes without it and ends up as text in the
        // header.
        samples->ExternalSet();
        testhost::Attribute* other = meas->AttributeCreate(u"other", 6, 0, -1);
        other->ExternalSet();
        QRV::Plugin* plugin = new QRV::Plugin();
        const auto outcome = Outcome([&] {
            plugin->ParameterSet(String(Header().c_str()));
            plugin->FileCreate(root.Get());
            // Instances get the ids 1 to 3 in this order. For i = 1, that is id 2, counts is 1, 2,
            // 3 and samples is 10 to 17; the checks further down rely on these numbers.
            for (std::int32_t i = 0; i < 3; ++i) {
                testhost::ValueSource source;
                // The factor 1.0 makes the first element a double; a plain i would be a narrowing
                // conversion, which a braced list does not allow.
                DataCache::ValueArrayVq inline3 = Record(counts, 1, {1.0 * i, 2, 3}).ValuesGet();
                source.RecordAdd(counts, 1, 3, inline3);
                DataCache::ValueArrayVq bulk = Record(samples, 1, Samples(8, 10.0 * i)).ValuesGet();
                source.RecordAdd(samples, 1, 8, bulk);
                if (i == 0) {
                    DataCache::ValueArrayVq more = Record(other, 1, Samples(4, 99)).ValuesGet();
                    source.RecordAdd(other, 1, 4, more);
                }
                DataCache::IPluginInstanceVq* instance = nullptr;
                plugin->InstanceCreate(meas, &source, &instance);
                instance->Release();
            }
            plugin->FileSave();
        });
        // Released ahead of the assertion, because a failing ASSERT returns from the function at
        // once.
        plugin->Release();
        ASSERT_EQ(outcome.first, 0u) << outcome.second;
    }

    // The set's files with their bytes (logs and schemas are no part of it).
    std::map<std::string, std::string> Content() const {
        std::map<std::string, std::string> content = oq::testing::FolderContent(dir.Path());
        // The loop header has no increment: erase already returns the following iterator, and
        // stepping again would skip a file.
        for (auto it = content.begin(); it != content.end();) {
            const std::string& name = it->first;
            const bool log = name.size() > 4 && (name.compare(name.size() - 4, 4, ".log") == 0 ||
                                                 name.compare(name.size() - 4, 4, ".xsd") == 0);
            it = log ? content.erase(it) : std::next(it);
        }
        return content;
    }

    // The changes of a save: instance 1's samples grown past their room and rewritten at 5,
    // instance 2's block deleted, a new block on instance 3, an inline change.
    static void Change(Open& open) {
        // The order counts: the 50 values go in first, then positions 5 and 6 are overwritten. The
        // other way round, -1 and -2 would be lost.
        open.Write(1, u"samples", 1, Samples(50, 1000));
        open.Write(1, u"samples", 5, {-1, -2});
        // The new count is passed by address; zero removes the values, so ChangedCheck reads an
        // empty list for instance 2.
        const std::uint32_t none = 0;
        DataCache::IPluginInstanceVq* second = testhost::Instance::Create(2, open.meas);
        try {
            open.plugin->ValueCountSet(second, open.Attribute(u"samples"), &none);
        } catch (...) {
            second->Release();
            throw;
        }
        second->Release();
        open.Write(3, u"other", 1, Samples(6, 500));
        open.Write(2, u"counts", 1, {7, 8});
    }
    // The changed state read back from a new open.
    void ChangedCheck() {
        Open open(Header());
        // A failing ASSERT leaves just this helper. The calling test runs on with the failure
        // recorded.
        ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
        std::vector<double> grown = Samples(50, 1000);
        // Position 5 of the record is index 4 here.
        grown[4] = -1;
        grown[5] = -2;
        EXPECT_EQ(open.Read(1, u"samples"), grown);
        EXPECT_EQ(open.Read(2, u"samples"), std::vector<double>{});
        // This block and instance 1's other are not touched by Change; they must survive the
        // rewriting around them.
        EXPECT_EQ(open.Read(3, u"samples"), Samples(8, 20));
        EXPECT_EQ(open.Read(3, u"other"), Samples(6, 500));
        EXPECT_EQ(open.Read(1, u"other"), Samples(4, 99));
        EXPECT_EQ(open.Read(2, u"counts"), (std::vector<double>{7, 8, 3}));
    }

    testhost::testing::StoredHost stored;
    oq::testing::TempDir dir;
    std::string folder;  // the set's folder inside dir, "" or ending in '/'
};

TEST_F(SaveTest, AChangedSetSavesAndReadsBack) {
    CreateSet();
    {
        // The inner scope closes the saving object, so ChangedCheck reads what is on disk and not
        // the state of this object.
        Open open(Header());
        ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
        Change(open);
        const auto saved = Outcome([&] { open.plugin->FileSave(); });
        EXPECT_EQ(saved.first, 0u) << saved.second;
    }
    ChangedCheck();
}

TEST_F(SaveTest, AWriteProtectedBulkFileMakesTheSetReadOnly) {
    CreateSet();
    // Just the block file loses its write permission; the header stays writable, and still the
    // whole set has to count as read-only.
    std::filesystem::permissions(dir.Path() / "set.qrx", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const auto before = Content();
    {
        Open open(Header());
        ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
        const std::int32_t two = 2;
        EXPECT_FALSE(open.plugin->CapabilityGet(&two));
        const auto saved = Outcome([&] { open.plugin->FileSave(); });
        EXPECT_EQ(saved.first, 83u);
        // Searching backwards from position 0 can match at the start only, so this tests the
        // prefix; the path that follows in the message varies with the directory.
        EXPECT_EQ(saved.second.rfind("domSave(65): ERROR(83): '", 0), 0u) << saved.second;
        String text(u"serialize");
        // The command is refused with a code of its own, 65, and not the 83 of the save.
        EXPECT_EQ(Outcome([&] { open.plugin->CommandExecute(text); }).first, 65u);
    }
    EXPECT_EQ(Content(), before);
    {
        // Read-only bulk files asked for: the header stays writable, bulk writes are refused.
        const std::u16string parameter =
            u"<filename binreadonly='yes'>" + Header() + u"</filename>";
        Open open(Header(), parameter.c_str());
        ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
        const auto written = Outcome([&] { open.Write(1, u"samples", 1, {5}); });
        EXPECT_EQ(written.first, 83u) << written.second;
        // An inline value lives in the header, so this change is accepted and saved although the
        // block write above was refused.
        open.Write(2, u"counts", 1, {9});
        const auto saved = Outcome([&] { open.plugin->FileSave(); });
        EXPECT_EQ(saved.first, 0u) << saved.second;
    }
    EXPECT_EQ(Content().at("set.qrx"), before.at("set.qrx"));
    EXPECT_NE(Content().at("set.qrv"), before.at("set.qrv"));
    // The permission is given back so that removing the directory does not meet a write-protected
    // file.
    std::filesystem::permissions(dir.Path() / "set.qrx", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

TEST_F(SaveTest, ASaveThatFailsLeavesTheSetAsItWasOrComplete) {
    // The lambdas below share these variables by reference: setup fills before, one faultless run
    // fills after, and failed() compares the folder with them.
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
    std::unique_ptr<Open> open;
    bool folderSyncSweep = false;
    const auto setup = [&] {
        // The old object has to let go of its files before CreateSet deletes the folder.
        open.reset();
        CreateSet();
        open = std::make_unique<Open>(Header());
        ASSERT_EQ(open->opened.first, 0u) << open->opened.second;
        Change(*open);
#if defined(_WIN32)
        // Windows reads no file the set holds unshared: only the header, which no change
        // reaches before the save, is compared there, read once the object is gone.
        open.reset();
        before = Content();
        before.erase("set.qrx");
        open = std::make_unique<Open>(Header());
        ASSERT_EQ(open->opened.first, 0u) << open->opened.second;
        // Closing the first object dropped its unsaved changes, so the new one needs them again.
        Change(*open);
#else
        // Taken after Change, so whatever the changes already put into files counts as the state
        // before the save.
        before = Content();
#endif
    };
    const auto run = [&] {
        const auto saved = Outcome([&] { open->plugin->FileSave(); });
        return saved.first == 0;
    };
    const auto failed = [&] {
#if defined(_WIN32)
        // Closed first, then read; the same changes saved by a new object.
        open.reset();
        auto now = Content();
        now.erase("set.qrx");
#else
        const auto now = Content();
#endif
        // A failed folder sync may come after the header was replaced, so the complete new state
        // is accepted too, but just in that sweep. Anything between old and new fails in both.
        if (folderSyncSweep && now != before) {
            EXPECT_EQ(now, after);
        } else {
            EXPECT_EQ(now, before);
        }
#if defined(_WIN32)
        open = std::make_unique<Open>(Header());
        ASSERT_EQ(open->opened.first, 0u) << open->opened.second;
        // If the header is already the new one, the changes are in the set; they are repeated only
        // over the old state.
        if (now == before) Change(*open);
#endif
        // The object still saves, and closing changes nothing.
        const auto again = Outcome([&] { open->plugin->FileSave(); });
        EXPECT_EQ(again.first, 0u) << again.second;
#if defined(_WIN32)
        open.reset();
#else
        const auto saved = Content();
        open.reset();
        EXPECT_EQ(Content(), saved);
#endif
        ChangedCheck();
    };
    const auto succeeded = [&] {
        open.reset();
        ChangedCheck();
    };
    // One run without faults yields the bytes of a complete save. Comparing later rounds with them
    // works because the same set and the same changes give the same bytes.
    setup();
    run();
    open.reset();
    after = Content();
#if defined(_WIN32)
    after.erase("set.qrx");
#endif
    const oq::testing::SeamCounts counts =
        oq::testing::Sweep(oq::testing::AllSeams(), 997, setup, run, failed, succeeded);
    // Guards against an empty sweep: a seam with a count of 0 would mean that the save never came
    // past it and the test proved nothing there.
    for (const oq::testing::Seam seam : {oq::testing::Seam::Alloc, oq::testing::Seam::Write,
                                         oq::testing::Seam::Flush, oq::testing::Seam::Move}) {
        EXPECT_GT(counts.at(seam), 0u) << oq::testing::SeamName(seam);
    }

    folderSyncSweep = true;
    oq::testing::SeamsReset();
    setup();
    // CreateSet saves as well, so the counter is read after setup; the difference belongs to the
    // one save in run().
    const std::uint64_t syncsBefore = oq::platform::fault::FileCallsGet().folderSyncs;
    run();
    const std::uint64_t syncs = oq::platform::fault::FileCallsGet().folderSyncs - syncsBefore;
    EXPECT_GT(syncs, 0u);
    for (std::uint64_t k = 1; k <= syncs; ++k) {
        SCOPED_TRACE("folder sync fault at " + std::to_string(k));
        setup();
        // Armed after setup, whose own save would otherwise take the fault.
        oq::platform::fault::FolderSyncFailNth(static_cast<std::uint32_t>(k));
        const bool ok = run();
        oq::testing::SeamsReset();
        // A save may also report success despite the failed sync; then the set must read back as
        // fully changed.
        ok ? succeeded() : failed();
    }
    open.reset();
}

#if !defined(_WIN32)
TEST_F(SaveTest, AFailedFolderSyncInALaterSaveOfOneObjectLeavesNoTornSet) {
    // The object's writer replaced the header once already; this save must not read that as
    // its own replacement.
    std::unique_ptr<Open> open;
    std::map<std::string, std::string> before;
    const auto setup = [&] {
        open.reset();
        CreateSet();
        open = std::make_unique<Open>(Header());
        ASSERT_EQ(open->opened.first, 0u) << open->opened.second;
        open->Write(2, u"counts", 1, {4});
        // This first save makes the writer replace the header once, which is the precondition of
        // the case under test.
        ASSERT_EQ(Outcome([&] { open->plugin->FileSave(); }).first, 0u);
        Change(*open);
        // The old state for this test already includes the saved {4}.
        before = Content();
    };
    setup();
    const std::uint64_t syncsBefore = oq::platform::fault::FileCallsGet().folderSyncs;
    ASSERT_EQ(Outcome([&] { open->plugin->FileSave(); }).first, 0u);
    const std::uint64_t syncs = oq::platform::fault::FileCallsGet().folderSyncs - syncsBefore;
    open.reset();
    const auto after = Content();
    ASSERT_GT(syncs, 0u);
    for (std::uint64_t k = 1; k <= syncs; ++k) {
        SCOPED_TRACE("folder sync fault at " + std::to_string(k));
        setup();
        oq::platform::fault::FolderSyncFailNth(static_cast<std::uint32_t>(k));
        const auto saved = Outcome([&] { open->plugin->FileSave(); });
        oq::testing::SeamsReset();
        // Only saves that report failure are compared here; the next setup or the reset after the
        // loop closes the object.
        if (saved.first == 0) continue;
        const auto now = Content();
        // The whole folder must equal one state or the other; a new header beside old blocks, or
        // the reverse, matches neither.
        EXPECT_TRUE(now == before || now == after);
        open.reset();
        EXPECT_EQ(Content(), now);
    }
    open.reset();
}
#endif

TEST_F(SaveTest, AValidatedOpenReadsTheSet) {
    CreateSet();
    Open open(Header(), u"<validate>yes</validate>");
    EXPECT_EQ(open.opened.first, 0u) << open.opened.second;
    // EXPECT does not end the test, so this keeps it from reading through an object whose open
    // failed.
    if (open.opened.first == 0) {
        EXPECT_EQ(open.Read(1, u"samples"), Samples(8, 0));
    }
}

TEST_F(SaveTest, ValidationInAFolderWithABlankReadsTheSchema) {
    // Set before CreateSet, because both the folder made there and Header() are built from it.
    folder = "a b/";
    CreateSet();
    {
        Open open(Header(), u"<validate>yes</validate>");
        EXPECT_EQ(open.opened.first, 0u) << open.opened.second;
    }
    // A value the schema does not take: the schema was read.
    std::string text = dir.Read("a b/set.qrv");
    // Instance 1 was created with i = 0, hence the leading 0.
    const std::string counts = "<counts>0 2 3</counts>";
    // Without a match, replace would be called with npos and throw.
    ASSERT_NE(text.find(counts), std::string::npos);
    text.replace(text.find(counts), counts.size(), "<counts>zero</counts>");
    dir.Write("a b/set.qrv", text);
    {
        Open open(Header(), u"<validate>yes</validate>");
        EXPECT_EQ(open.opened.first, 42u);
        EXPECT_EQ(open.opened.second, "Invalid XML file or error in the model section!");
    }
    // The same altered file opens without validation, so the refusal above came from the check
    // against the schema.
    Open plain(Header());
    EXPECT_EQ(plain.opened.first, 0u) << plain.opened.second;
}

TEST_F(SaveTest, AnOpenThatFailsChangesNothingAndLeavesAnObjectThatOnlyReopens) {
    for (const char16_t* extra : {u"", u"<validate>yes</validate>"}) {
        SCOPED_TRACE(extra[0] == 0 ? "plain" : "validated");
        CreateSet();
        const auto before = Content();
        std::unique_ptr<Open> open;
        // The set is not rebuilt between rounds: an open must not change it, and failed() compares
        // it with before each time.
        const auto setup = [&] { open.reset(); };
        const auto run = [&] {
            try {
                // The pointer is assigned only once the constructor is through, so after an
                // exception it stays null, as setup left it. That is why failed() tests it first.
                open = std::make_unique<Open>(Header(), extra);
            } catch (const std::bad_alloc&) {
                // The test host's own model could not be made.
                return false;
            }
            return open->opened.first == 0;
        };
        const auto failed = [&] {
            // The checks below allocate and read files themselves and must not run into a fault
            // still armed.
            oq::testing::SeamsReset();
            // Nothing of the unfinished document is used: bare 80, and nothing changes.
            if (open != nullptr && open->plugin != nullptr) {
                String text(u"serialize");
                EXPECT_EQ(Outcome([&] { open->plugin->FileSave(); }).first, 80u);
                EXPECT_EQ(Outcome([&] { open->plugin->CommandExecute(text); }).first, 80u);
                if (open->meas != nullptr) {
                    EXPECT_EQ(Outcome([&] { open->plugin->InstanceCountGet(open->meas); }).first,
                              80u);
                }
                // While the unfinished document is held (its path answers), no create replaces
                // it.
                String path;
                if (Outcome([&] { open->plugin->FilePathGet(path); }).first == 0) {
                    EXPECT_EQ(Outcome([&] { open->plugin->FileCreate(open->root.Get()); }).first,
                              67u);
                }
            }
            open.reset();
            const auto now = Content();
            // Goes through the files that were there before: each must still exist with the same
            // bytes. Additional files do not fail the check.
            for (const auto& [name, bytes] : before) {
                EXPECT_EQ(now.count(name), 1u) << name;
                if (now.count(name) == 1) {
                    EXPECT_EQ(now.at(name), bytes) << name;
                }
            }
        };
        const auto succeeded = [&] {
            EXPECT_EQ(open->Read(1, u"samples"), Samples(8, 0));
            open.reset();
        };
        oq::testing::Sweep(oq::testing::AllSeams(), 997, setup, run, failed, succeeded);
        open.reset();
    }
}

}  // namespace

// The disk stops taking changes at every change of a save in turn (the journal, the member
// moves, the header's rename, the deletes) and the plugin object goes without its cleanup: the
// next open finishes or undoes the save through the journal, and the set reads back whole, as
// it was (the old header over bulk bytes it still finds where it left them) or as saved.
TEST_F(SaveTest, ASaveCutAtEveryChangeOpensAsTheOldOrTheNewSet) {
    const auto names = [](const std::map<std::string, std::string>& content) {
        std::vector<std::string> kept;
        for (const auto& [name, bytes] : content) {
            // For a name without a slash, npos + 1 wraps to 0 and the whole name is taken.
            const std::string base = name.substr(name.find_last_of('/') + 1);
            // A cut save may leave temporary files behind. Names such as "~x" or ".x.tmp" are
            // dropped, so that the lists compare the set's lasting files.
            const bool temporary =
                base[0] == '~' || (base.size() > 5 && base[0] == '.' &&
                                   base.compare(base.size() - 4, 4, ".tmp") == 0);
            if (!temporary) kept.push_back(name);
        }
        return kept;
    };
    CreateSet();
    const std::string oldHeader = Content().at("set.qrv");
    {
        Open open(Header());
        ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
        Change(open);
        ASSERT_EQ(Outcome([&] { open.plugin->FileSave(); }).first, 0u);
    }
    const auto after = Content();
    // If both headers were equal, the loop could not tell a finished save from an undone one.
    ASSERT_NE(after.at("set.qrv"), oldHeader);
    int back = 0;
    int forward = 0;
    // Cuts the save at its first change, then its second and so on, until k lies beyond the last
    // change and the save runs through.
    for (std::uint32_t k = 1;; ++k) {
        SCOPED_TRACE("crash at change " + std::to_string(k));
        CreateSet();
        bool crashed = false;
        {
            Open open(Header());
            ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
            Change(open);
            // Armed after Change, so that the save is what gets cut.
            oq::platform::fault::FreezeAtChange(k);
            Outcome([&] { open.plugin->FileSave(); });
            // Closed while the disk is still frozen, so releasing the object cannot tidy up the
            // files. The frozen state is read before the reset ends it.
            open.Close();
            crashed = oq::platform::fault::Frozen();
            oq::platform::fault::FileReset();
        }
        if (!crashed) {
            EXPECT_GT(k, 6u) << "the journal, two member moves, the header's rename, deletes";
            break;
        }
        ASSERT_LT(k, 400u);
        {
            // This open does the recovery and is closed again before the folder is read.
            Open open(Header());
            ASSERT_EQ(open.opened.first, 0u) << open.opened.second;
        }
        const auto now = Content();
        EXPECT_EQ(names(now), names(after));
        // The header decides which state the set must be in; the values read back must then belong
        // to that same state.
        if (now.at("set.qrv") == after.at("set.qrv")) {
            ++forward;
            ChangedCheck();
        } else {
            EXPECT_EQ(now.at("set.qrv"), oldHeader);
            ++back;
            Open open(Header());
            EXPECT_EQ(open.Read(1, u"samples"), Samples(8, 0));
            EXPECT_EQ(open.Read(2, u"samples"), Samples(8, 10));
            EXPECT_EQ(open.Read(3, u"samples"), Samples(8, 20));
            EXPECT_EQ(open.Read(1, u"other"), Samples(4, 99));
            EXPECT_EQ(open.Read(3, u"other"), std::vector<double>{});
            EXPECT_EQ(open.Read(2, u"counts"), (std::vector<double>{1, 2, 3}));
        }
        // Ends at the first cut that fails, instead of repeating the failure for the following
        // ones.
        if (HasFailure()) return;
    }
    // Both outcomes must have occurred, or one way of recovery would have gone untested.
    EXPECT_GT(back, 2);
    EXPECT_GT(forward, 0);
}
