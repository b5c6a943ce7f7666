// The plugin object's own rules over an open set: instance windows, keys, 64-bit windows, the
// log of errors that leave it, documents held and replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/plugin.h"
#include "foundation/vector.h"
#include "host/error_value.h"
#include "host/named_value.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/value_record.h"
#include "platform/debug_output.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

namespace {

using oq::rgo::String;

// Runs at namespace scope so the registration happens before the first test starts; the constant
// only gives the call somewhere to stand.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();
// The largest 32-bit count, used to mean "to the end": a request is cut to what is stored, so a
// list of ten values gives 10 and no error.
constexpr std::int32_t kAll = 0x7FFFFFFF;

std::u16string U(const String& text) {
    return std::u16string(text.CStr(), text.Length());
}

// A host error's code (0: none), text and whether it was bare.
struct Outcome {
    // These defaults are also the result of a body that returns normally: code 0, empty text, not
    // bare.
    std::uint32_t code = 0;
    std::u16string text;
    bool bare = false;
};
// Runs the body and turns either kind of host error into plain values a test can compare. Whatever
// the body returns is dropped, and an exception of another type passes through to the test
// framework.
template <class Body>
Outcome OutcomeOf(const Body& body) {
    Outcome outcome;
    try {
        body();
    } catch (const DataCache::ToIntMsgVq& error) {
        outcome.code = error.CodeGet();
        outcome.text = U(error.TextGet());
    } catch (const DataCache::cErrCodeVq code) {
        outcome.code = code;
        outcome.bare = true;
    }
    return outcome;
}

// Every test starts with a plugin whose document is open but not yet saved. The plugin and the
// instances in the held list are counted by hand: TearDown releases the plugin first, then the
// destructor releases the instances while the root model is still alive.
class PluginRulesTest : public ::testing::Test {
  protected:
    // Three instances of Meas (ids 1..3, ten f64 samples each, inline), in bulk mode xml, open.
    void SetUp() override {
        // Set before the plugin exists so that its first line is caught too. The capture writes
        // into a member, so TearDown has to detach it before the fixture is destroyed.
        oq::platform::DebugOutputCaptureSet(&debugLines);
        root->BaseModelAttach();
        meas = root->EntityCreate(u"Meas", root->EntityFind(testhost::kBaseObject), 0);
        samples = meas->AttributeCreate(u"samples", 6, 0, -1);
        plugin = new QRV::Plugin();
        plugin->ParameterSet(String(dir.Wide("set.qrv").c_str()));
        // Keeps the samples inside the XML, which the serialize test relies on when it searches
        // the text for them. Both parameters have to be in place before FileCreate.
        plugin->ParameterSet(String(u"<bulkmode>xml</bulkmode>"));
        plugin->FileCreate(root.Get());
        for (int i = 0; i < 3; ++i) {
            testhost::ValueSource source;
            std::vector<double> values;
            // The values tell the instances apart: id 1 holds 0 to 9, id 2 holds 10 to 19, id 3
            // holds 20 to 29.
            for (int k = 0; k < 10; ++k) values.push_back(k + 10 * i);
            DataCache::ValueArrayVq array;
            array.Set(6, values.data(), 10);
            source.RecordAdd(samples, 1, 10, array);
            DataCache::IPluginInstanceVq* instance = nullptr;
            plugin->InstanceCreate(meas, &source, &instance);
            // InstanceCreate hands out a reference. It is given back at once because the tests
            // name instances by id from here on.
            instance->Release();
        }
    }
    void TearDown() override {
        // Null when a test has already released the plugin itself. The release comes before the
        // capture is detached, so lines written during it still have a valid target.
        if (plugin != nullptr) plugin->Release();
        oq::platform::DebugOutputCaptureSet(nullptr);
    }
    // Makes a host-side instance from an id and the current entity without asking the plugin
    // whether it exists. The fixture owns the reference, so callers must not release the result.
    // After a test points meas at another model, new instances belong to that model.
    DataCache::IPluginInstanceVq* Instance(std::int64_t id) {
        DataCache::IPluginInstanceVq* found = testhost::Instance::Create(id, meas);
        held.push_back(found);
        return found;
    }
    ~PluginRulesTest() override {
        for (DataCache::IPluginInstanceVq* instance : held) instance->Release();
    }

    // Declared first so that it is destroyed last, after the model and everything else that may
    // use the host.
    testhost::testing::StoredHost stored;
    oq::testing::TempDir dir;
    // One owned reference per entry. A test that releases them early must also clear the list, or
    // the destructor would release them a second time.
    std::vector<DataCache::IPluginInstanceVq*> held;
    testhost::RootModel root;
    testhost::Entity* meas = nullptr;
    testhost::Attribute* samples = nullptr;
    // Set back to null by a test that releases it early, which is what TearDown checks.
    QRV::Plugin* plugin = nullptr;
    std::u16string debugLines;
};

// The start of an instance window counts from 0, while ids count from 1. A window that selects
// nothing leaves the caller's array as it was instead of emptying it.
TEST_F(PluginRulesTest, InstanceWindows) {
    struct Row {
        std::int32_t start;
        std::int32_t count;
        std::uint32_t code;
        std::int32_t listed;  // -1: the array untouched
    };
    // With three instances, start 3 is just past the end and is allowed, while start 4 is refused
    // with 14. For {1, 5} the count is cut to the two that remain, ids 2 and 3. A zero or negative
    // count selects nothing and is no error.
    const Row rows[] = {{0, 2, 0, 2}, {3, 1, 0, -1}, {4, 1, 14, -1},
                        {1, 5, 0, 2}, {0, 0, 0, -1}, {2, -3, 0, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + ", " + std::to_string(row.count));
        DataCache::ValueArrayVq list;
        list.Set(3, &row.start, 1);  // a marker: an untouched array keeps it
        const Outcome outcome =
            OutcomeOf([&] { plugin->InstancesGet(meas, nullptr, &row.start, &row.count, list); });
        EXPECT_EQ(outcome.code, row.code);
        if (row.listed < 0) {
            // The marker was stored under tag 3 and a filled list carries tag 9, so the tag alone
            // shows whether the array was written.
            EXPECT_EQ(list.TypeGet(), 3u);
            continue;
        }
        ASSERT_EQ(list.TypeGet(), 9u);
        // Must stop the test on a mismatch, because the loop below indexes the raw storage up to
        // this count.
        ASSERT_EQ(list.CountGet(), row.listed);
        auto** instances = static_cast<DataCache::IPluginInstanceVq**>(list.DataGet());
        for (std::int32_t i = 0; i < row.listed; ++i) {
            // For start 1 the first entry is id 2 and the second id 3.
            EXPECT_EQ(instances[i]->IdGet(), row.start + i + 1);
            // Each listed instance carries a reference that the caller has to give back.
            instances[i]->Release();
        }
    }
    // The host refusing the array's storage: 81, and every listed instance released.
    stored.host.FailTag(9, true);
    DataCache::ValueArrayVq list;
    const std::int32_t start = 0;
    const std::int32_t count = 2;
    const Outcome refused =
        OutcomeOf([&] { plugin->InstancesGet(meas, nullptr, &start, &count, list); });
    // Switched off straight after the call so that the fault touches InstancesGet alone.
    stored.host.FaultsReset();
    EXPECT_EQ(refused.code, 81u);
    EXPECT_TRUE(refused.bare);
}

// A key is an id, one space and an entity name. Leading spaces are skipped and letters after the
// digits are ignored, so "2abc Meas" still finds id 2. A second space is not skipped, and "2
// Meas" finds nothing.
TEST_F(PluginRulesTest, KeysFindTheirInstances) {
    struct Row {
        const char16_t* key;
        std::uint32_t code;
        bool bare;
        std::int64_t id;  // the instance found
        const char16_t* text;
    };
    // The number in brackets in the text separates the failures: 503 for no id, 508 for no entity,
    // 514 when both parts are there but lead to no instance. An empty key differs from a blank
    // one: it gives a bare 16 without text.
    const Row rows[] = {
        {u"2 Meas", 0, false, 2, u""},
        {u"  2 Meas", 0, false, 2, u""},
        {u"2abc Meas", 0, false, 2, u""},
        {u"2  Meas", 34, false, 0,
         u"plugin(514): ERROR(34): \"2  Meas\" is not a valid key.  Its instance cannot be found "
         u"in this file."},
        {u"2", 34, false, 0,
         u"plugin(508): ERROR(34): \"2\" is not a valid key. It does not contain an entity."},
        {u"2 ", 34, false, 0,
         u"plugin(508): ERROR(34): \"2 \" is not a valid key. It does not contain an entity."},
        {u"abc Meas", 34, false, 0,
         u"plugin(514): ERROR(34): \"abc Meas\" is not a valid key.  Its instance cannot be "
         u"found in this file."},
        {u"", 16, true, 0, u""},
        {u"   ", 34, false, 0,
         u"plugin(503): ERROR(34): \"   \" is not a valid key. It does not contain an id."},
    };
    for (const Row& row : rows) {
        // The keys are plain ASCII, so narrowing them unit by unit for the trace loses nothing.
        const std::u16string wide(row.key);
        SCOPED_TRACE(std::string(wide.begin(), wide.end()));
        DataCache::IPluginInstanceVq* found = nullptr;
        const Outcome outcome =
            OutcomeOf([&] { plugin->InstanceByKeyGet(String(row.key), &found); });
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_EQ(outcome.bare, row.bare);
        EXPECT_EQ(outcome.text, row.text);
        // Id 0 marks the rows that expect an error; those have no instance to check or release.
        if (row.id != 0) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->IdGet(), row.id);
            found->Release();
        }
    }
    // The opposite direction: the key built for an instance has the same form that the lookup
    // accepts.
    String key;
    plugin->InstanceKeyGet(Instance(3), key);
    EXPECT_EQ(U(key), u"3 Meas");
}

TEST_F(PluginRulesTest, SixtyFourBitWindows) {
    DataCache::IPluginInstanceVq* first = Instance(1);
    const std::int64_t zero = 0;
    const std::int64_t minusOne = -1;
    // This is 4294967301. Cut to 32 bits it would become 5, so the count of 10 below shows that
    // the full width is used.
    const std::int64_t huge = (std::int64_t{1} << 32) + 5;
    DataCache::ValueBufferVq values;
    // A negative start is refused with 14, unlike a negative count, which simply gives an empty
    // buffer.
    EXPECT_EQ(OutcomeOf([&] {
                  plugin->AttributeValueGet64(first, samples, &minusOne, &huge, values);
              }).code,
              14u);
    plugin->AttributeValueGet64(first, samples, &zero, &minusOne, values);
    EXPECT_EQ(values.CountGet(), 0);
    plugin->AttributeValueGet64(first, samples, &zero, &huge, values);
    EXPECT_EQ(values.CountGet(), 10);
    EXPECT_EQ(plugin->ValueCountGet64(first, samples), 10u);

    // Records count their start from 1; 0 reads as 1.
    for (std::int32_t start : {0, 1}) {
        DataCache::ValueRecordVq record(samples, start, kAll);
        plugin->AttributeValueGet(first, record);
        EXPECT_EQ(record.ValuesGet().CountGet(), 10);
    }
    // A record made without an attribute names nothing to read and is refused with 21.
    DataCache::ValueRecordVq none;
    EXPECT_EQ(OutcomeOf([&] { plugin->AttributeValueGet(first, none); }).code, 21u);
}

TEST_F(PluginRulesTest, ErrorsLeavingAnOperationAreLoggedOnceAndBareCodesNot) {
    // Drops whatever the setup has logged, so the comparison below covers one call only.
    debugLines.clear();
    DataCache::IPluginInstanceVq* found = nullptr;
    OutcomeOf([&] { plugin->InstanceByKeyGet(String(u"   "), &found); });
    // Comparing the whole text, not searching in it, is what shows that the line was written once.
    EXPECT_EQ(debugLines,
              u"fatal error (34) :plugin(503): ERROR(34): \"   \" is not a valid key. It does not "
              u"contain an id.\n");
    // Neither the bare 16 for an empty key nor a call that succeeds may add a line.
    debugLines.clear();
    OutcomeOf([&] { plugin->InstanceByKeyGet(String(u""), &found); });
    String path;
    plugin->FilePathGet(path);
    EXPECT_EQ(debugLines, u"");
}

TEST_F(PluginRulesTest, CommandsDocumentsAndCapabilities) {
    // The string is both command and answer. Names are case-sensitive: "Serialize" comes back
    // unchanged and without an error, while "serialize" is replaced by the document's XML.
    String command(u"Serialize");
    plugin->CommandExecute(command);
    EXPECT_EQ(U(command), u"Serialize");
    command = String(u"serialize");
    plugin->CommandExecute(command);
    EXPECT_NE(U(command).find(u"<samples>0 1 2 3 4 5 6 7 8 9</samples>"), std::u16string::npos);

    // FileCreate does not replace an open document; it fails with 67.
    EXPECT_EQ(OutcomeOf([&] { plugin->FileCreate(root.Get()); }).code, 67u);
    const std::int32_t two = 2;
    EXPECT_TRUE(plugin->CapabilityGet(&two));
    plugin->FileSave();

    // A second open on the same header (with a model of its own): the first document is gone
    // with its hold, and the new one is writable.
    for (DataCache::IPluginInstanceVq* instance : held) instance->Release();
    held.clear();
    testhost::RootModel reopened;
    reopened->BaseModelAttach();
    // No path is set again: the plugin still has the one given in SetUp.
    plugin->FileOpen(reopened.Get());
    EXPECT_TRUE(plugin->CapabilityGet(&two));
    plugin->FileSave();
    // Pointed at the new model because Instance() and the records below must use its definitions,
    // not those of the first model.
    meas = reopened->EntityFind(u"Meas");
    samples = meas->AttributeFind(u"samples");
    String name;
    String path;
    plugin->FileNameGet(name, path);
    EXPECT_EQ(U(name), u"set.qrv");
    EXPECT_EQ(U(path), dir.Wide("set.qrv"));
    String description;
    EXPECT_EQ(U(plugin->NiceDescriptionGet(description, nullptr)), dir.Wide("set.qrv"));

    // InstanceValuesSet: both records replaced, then the instance attribute set.
    testhost::ValueSource source;
    const double one = 1.5;
    DataCache::ValueArrayVq value;
    value.Set(6, &one, 1);
    source.RecordAdd(samples, 1, 1, value);
    DataCache::ValueArrayVq name2;
    name2 = u"n";
    source.RecordAdd(meas->AttributeFind(u"name"), 1, 1, name2);
    source.InstanceAttributeAdd(u"gain", value);
    plugin->InstanceValuesSet(Instance(2), &source);
    // Instance 2 had ten samples. A count of 1 shows that the record was replaced, not just its
    // first value overwritten.
    DataCache::ValueRecordVq record(samples, 1, kAll);
    plugin->AttributeValueGet(Instance(2), record);
    EXPECT_EQ(record.ValuesGet().CountGet(), 1);
    DataCache::NamedValueVq gain(String(u"gain"), 1, 1);
    plugin->InstanceAttributeGet(Instance(2), gain);
    EXPECT_EQ(gain.ValueGet().CountGet(), 1);
    // The reopened model is local and ends with this body, before TearDown runs. The instances and
    // the plugin that use it have to go first.
    for (DataCache::IPluginInstanceVq* instance : held) instance->Release();
    held.clear();
    plugin->Release();
    plugin = nullptr;
}

TEST_F(PluginRulesTest, ReferencesFromASourceAreReleasedOnceWritten) {
    testhost::Attribute* link =
        meas->RelationCreate(u"link", meas, 0, -1, DataCache::kRelationAggregation);
    // The concrete type is needed to read the reference count. At this point the count is 1, the
    // reference owned by the held list.
    auto* target = static_cast<testhost::Instance*>(Instance(1));
    DataCache::IPluginInstanceVq* element = target;
    DataCache::ValueArrayVq refs;
    refs.Set(9, &element, 1);

    testhost::ValueSource create;
    create.RecordAdd(link, 1, 1, refs);
    DataCache::IPluginInstanceVq* made = nullptr;
    plugin->InstanceCreate(meas, &create, &made);
    made->Release();
    // Back to 1 although the array and the source are both still alive: writing the relation
    // leaves no extra reference on the target.
    EXPECT_EQ(target->RefsGet(), 1u);

    testhost::ValueSource set;
    set.RecordAdd(link, 1, 1, refs);
    plugin->InstanceValuesSet(Instance(2), &set);
    EXPECT_EQ(target->RefsGet(), 1u);
    testhost::ValueSource failing;
    // Two records name the same target and the source is told to fail with 81. The error path must
    // give back its references too, so the count has to be 1 again.
    failing.RecordAdd(link, 1, 1, refs).RecordAdd(link, 1, 1, refs);
    failing.ThrowAt(3, 81);
    EXPECT_EQ(OutcomeOf([&] { plugin->InstanceValuesSet(Instance(2), &failing); }).code, 81u);
    EXPECT_EQ(target->RefsGet(), 1u);
    DataCache::ValueRecordVq record(link, 1, kAll);
    plugin->AttributeValueGet(Instance(2), record);
    EXPECT_EQ(record.ValuesGet().CountGet(), 1);
    // Instances read back through a relation carry references, which are returned here.
    record.ValuesGet().ReferencesRelease();
}

TEST_F(PluginRulesTest, AFailedOpenLeavesAnUnfinishedDocumentThatOnlyAnotherOpenReplaces) {
    // Puts the three instances on disk, because the last part of the test opens this file again.
    plugin->FileSave();
    plugin->Release();
    plugin = new QRV::Plugin();
    plugin->ParameterSet(String(dir.Wide("missing.qrv").c_str()));
    EXPECT_NE(OutcomeOf([&] { plugin->FileOpen(root.Get()); }).code, 0u);
    String text(u"serialize");
    // The failed open leaves a document that answers 80 to work on its content but still blocks
    // FileCreate with 67. Its path can be read, whereas a plugin that was never opened answers 80
    // to that as well.
    EXPECT_EQ(OutcomeOf([&] { plugin->CommandExecute(text); }).code, 80u);
    EXPECT_EQ(OutcomeOf([&] { plugin->FileSave(); }).code, 80u);
    EXPECT_EQ(OutcomeOf([&] { plugin->InstanceCountGet(meas); }).code, 80u);
    EXPECT_EQ(OutcomeOf([&] { plugin->FileCreate(root.Get()); }).code, 67u);
    String path;
    plugin->FilePathGet(path);
    EXPECT_EQ(U(path), dir.Wide("missing.qrv"));
    plugin->ParameterSet(String(dir.Wide("set.qrv").c_str()));
    // A fresh model, so that the Meas found below can only come from the header and not from the
    // setup.
    testhost::RootModel reopened;
    reopened->BaseModelAttach();
    plugin->FileOpen(reopened.Get());
    EXPECT_EQ(plugin->InstanceCountGet(reopened->EntityFind(u"Meas")), 3u);
    // Released here because the model it was opened on ends with this body.
    plugin->Release();
    plugin = nullptr;
}

}  // namespace
