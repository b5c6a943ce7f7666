// The plugin object over real file sets: create, save, reopen, change, and its own rules.
#include "document/plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/error_value.h"
#include "host/interfaces/file.h"
#include "host/tests/xerces_fixture.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/value_record.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

namespace {

using oq::rgo::String;
using testhost::testing::BareCode;

const bool kLeakCheck = testhost::testing::LeakCheckRegister();
constexpr std::int32_t kAll = 0x7FFFFFFF;

std::u16string U(const String& text) {
    return std::u16string(text.CStr(), text.Length());
}

// T has to match the tag, which the compiler cannot check: 3 goes with 32-bit integers, 6 with
// doubles and 13 with unsigned 16-bit integers.
template <class T>
DataCache::ValueArrayVq Array(std::uint32_t tag, const std::vector<T>& values) {
    DataCache::ValueArrayVq array;
    std::vector<T> copy(values);
    array.Set(tag, copy.data(), static_cast<std::int32_t>(copy.size()));
    return array;
}

DataCache::ValueArrayVq Text(const char16_t* text) {
    DataCache::ValueArrayVq array;
    array = text;
    return array;
}

// Converts each element to T, so the caller may ask for a wider type than the stored one. The
// container type is a template parameter too, hence the "template" keyword before ConvertedGet.
template <class T, class Container>
std::vector<T> Values(const Container& values) {
    std::vector<T> out;
    for (std::int32_t i = 0; i < values.CountGet(); ++i) {
        out.push_back(values.template ConvertedGet<T>(i));
    }
    return out;
}

// The model of the sets: Meas {name, counts (i32), level (f64), samples (f64, external), raw (u16,
// external)}.
struct Model {
    // With true the definitions are made here for a new set. With false the model has only its
    // base definitions, the pointers stay null, and Find() fills them once a header has been
    // opened.
    explicit Model(bool define) {
        root->BaseModelAttach();
        if (!define) return;
        meas = root->EntityCreate(u"Meas", root->EntityFind(testhost::kBaseObject), 0);
        // Found, not created: a new entity already has this attribute from the base object.
        name = meas->AttributeFind(u"name");
        counts = meas->AttributeCreate(u"counts", 3, 0, -1);
        level = meas->AttributeCreate(u"level", 6, 0, -1);
        samples = meas->AttributeCreate(u"samples", 6, 0, -1);
        // Takes the values out of the header; they are why the tests expect a set.qrx beside it.
        samples->ExternalSet();
        raw = meas->AttributeCreate(u"raw", 13, 0, -1);
        raw->ExternalSet();
    }
    // After an open: the definitions read from the header.
    void Find() {
        meas = root->EntityFind(u"Meas");
        // Stops Find() only, not the test that called it, so callers have to check a pointer
        // afterwards.
        ASSERT_NE(meas, nullptr);
        name = meas->AttributeFind(u"name");
        counts = meas->AttributeFind(u"counts");
        level = meas->AttributeFind(u"level");
        samples = meas->AttributeFind(u"samples");
        raw = meas->AttributeFind(u"raw");
    }
    // The pointers below refer into this model and are valid only as long as it lives.
    testhost::RootModel root;
    testhost::Entity* meas = nullptr;
    DataCache::IAttributeVq* name = nullptr;
    DataCache::IAttributeVq* counts = nullptr;
    DataCache::IAttributeVq* level = nullptr;
    DataCache::IAttributeVq* samples = nullptr;
    DataCache::IAttributeVq* raw = nullptr;
};

// A plugin object released at the end of the scope.
struct PluginRef {
    // A new plugin starts with one reference, which the destructor gives back. Copying the holder
    // would release it twice.
    PluginRef() : plugin(new QRV::Plugin()) {}
    ~PluginRef() {
        if (plugin != nullptr) plugin->Release();
    }
    QRV::Plugin* operator->() const { return plugin; }
    QRV::Plugin* plugin;
};

class PluginTest : public ::testing::Test {
  protected:
    std::u16string Header() const { return dir.Wide("set.qrv"); }
    String HeaderParameter() const { return String(Header().c_str()); }

    // A new set of `n` instances with inline and bulk values, saved.
    void CreateSet(std::int32_t n) {
        // Declared before the plugin so that the plugin is released first and never outlives the
        // model it works on.
        Model model(true);
        PluginRef plugin;
        plugin->ParameterSet(HeaderParameter());
        plugin->FileCreate(model.root.Get());
        for (std::int32_t i = 0; i < n; ++i) {
            testhost::ValueSource source;
            std::vector<double> samples;
            // Unique per instance and position: the last sample of instance 2 is 2 * 100 + 9 + 0.5
            // = 209.5. Halves are exact in binary, so the values can be compared for equality.
            for (int k = 0; k < 10; ++k) samples.push_back(i * 100 + k + 0.5);
            // The digit is a single character, so names are right for up to ten instances: m0 to
            // m9. The values below add the awkward cases: a negative number, NaN, infinity, and
            // 65535 as the largest unsigned 16-bit value.
            source.RecordAdd(model.name, 1, 1, Text((u"m" + std::u16string(1, u'0' + i)).c_str()))
                .RecordAdd(model.counts, 1, 3, Array<std::int32_t>(3, {i, i + 1, -i}))
                .RecordAdd(model.level, 1, 3,
                           Array<double>(
                               6, {std::nan(""), std::numeric_limits<double>::infinity(), -1.25}))
                .RecordAdd(model.samples, 1, 10, Array<double>(6, samples))
                .RecordAdd(model.raw, 1, 2,
                           Array<std::uint16_t>(13, {static_cast<std::uint16_t>(i), 65535}));
            DataCache::IPluginInstanceVq* instance = nullptr;
            plugin->InstanceCreate(model.meas, &source, &instance);
            // Leaves CreateSet only. The calling test has to look at HasFailure() before it goes
            // on.
            ASSERT_NE(instance, nullptr);
            instance->Release();
        }
        plugin->FileSave();
    }

    DataCache::ValueArrayVq Read(QRV::Plugin* plugin, DataCache::IPluginInstanceVq* instance,
                                 DataCache::IAttributeVq* attribute) {
        // Record windows start at 1, and the oversized count is cut to what the instance holds, so
        // this reads the whole attribute.
        DataCache::ValueRecordVq record(attribute, 1, kAll);
        plugin->AttributeValueGet(instance, record);
        return record.ValuesGet();
    }

    // Destroyed after the directory and after the locals of each test, so the host outlives the
    // objects that use it.
    testhost::testing::StoredHost stored;
    oq::testing::TempDir dir;
};

// Runs `body`; a host error leaving it fails the test with its code and text.
template <class Body>
void Guarded(const Body& body) {
    // The failure recorded here does not end the test. Callers follow with
    // ASSERT_FALSE(HasFailure()) where the next steps need the body to have succeeded.
    try {
        body();
    } catch (const DataCache::ToIntMsgVq& error) {
        ADD_FAILURE() << "host error " << error.CodeGet() << ": "
                      << std::string(U(error.TextGet()).begin(), U(error.TextGet()).end());
    } catch (const DataCache::cErrCodeVq code) {
        // The cast prints the code as a plain number.
        ADD_FAILURE() << "bare host error " << static_cast<std::uint32_t>(code);
    }
}

// Writes a set with one plugin and model, then reads it with a new pair, so nothing can come from
// memory: definitions, inline values and external values all have to survive the files.
TEST_F(PluginTest, ACreatedSetReadsBackAfterReopen) {
    Guarded([&] { CreateSet(3); });
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / "set.qrv"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "set.qrx"));
    const std::string header = dir.Read("set.qrv");
    EXPECT_NE(header.find("<kor:qrv xmlns:kor=\"http://www.velmaric.example/Schemas/KOR/1_0\" "
                          "version=\"1.0\">"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("Velmaric KOR"), std::string::npos);
    // Prints the header for inspection when the variable is set; the result of the test does not
    // depend on it.
    if (getenv("OQ_SHOW_HEADER") != nullptr) std::cout << header << "\n";

    // Left undefined on purpose, as the definitions have to come from the header.
    Model model(false);
    PluginRef plugin;
    plugin->ParameterSet(HeaderParameter());
    Guarded([&] { plugin->FileOpen(model.root.Get()); });
    ASSERT_FALSE(HasFailure());
    model.Find();
    // Covers an early exit from Find(), which would leave this pointer null.
    ASSERT_NE(model.samples, nullptr);
    EXPECT_EQ(plugin->InstanceCountGet(model.meas), 3u);
    DataCache::ValueArrayVq instances;
    const std::int32_t start = 0;
    const std::int32_t count = 3;
    plugin->InstancesGet(model.meas, nullptr, &start, &count, instances);
    ASSERT_EQ(instances.CountGet(), 3);
    // Points into the storage of the instances array, which therefore has to stay unchanged until
    // the last release below.
    auto** list = static_cast<DataCache::IPluginInstanceVq**>(instances.DataGet());
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        DataCache::IPluginInstanceVq* instance = list[i];
        // Instance 0 gives 0, 1, 0 and instance 2 gives 2, 3, -2.
        EXPECT_EQ(Values<std::int32_t>(Read(plugin.plugin, instance, model.counts)),
                  (std::vector<std::int32_t>{i, i + 1, -i}));
        const std::vector<double> level =
            Values<double>(Read(plugin.plugin, instance, model.level));
        ASSERT_EQ(level.size(), 3u);
        // NaN is not equal even to itself, so it needs its own check.
        EXPECT_TRUE(std::isnan(level[0]));
        EXPECT_EQ(level[1], std::numeric_limits<double>::infinity());
        EXPECT_EQ(level[2], -1.25);
        const std::vector<double> samples =
            Values<double>(Read(plugin.plugin, instance, model.samples));
        ASSERT_EQ(samples.size(), 10u);
        EXPECT_EQ(samples[9], i * 100 + 9.5);
        // Stored as unsigned 16-bit and read as 32-bit: 65535 must not turn into -1.
        EXPECT_EQ(Values<std::int32_t>(Read(plugin.plugin, instance, model.raw)),
                  (std::vector<std::int32_t>{i, 65535}));
        EXPECT_EQ(plugin->ValueCountGet64(instance, model.samples), 10u);
        // Round trip through the key. IsEqual is used instead of comparing addresses, so the
        // lookup may return another object for the same instance.
        String key;
        plugin->InstanceKeyGet(instance, key);
        DataCache::IPluginInstanceVq* found = nullptr;
        plugin->InstanceByKeyGet(key, &found);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsEqual(instance));
        // The lookup's own reference, separate from the one in the list.
        found->Release();
    }
    // Gives back the references that InstancesGet handed out.
    for (std::int32_t i = 0; i < 3; ++i) list[i]->Release();
}

TEST_F(PluginTest, EveryDocumentOperationBeforeAnOpenIsBare80) {
    PluginRef plugin;
    String text(u"serialize");
    EXPECT_EQ(BareCode([&] { plugin->FileSave(); }), 80u);
    EXPECT_EQ(BareCode([&] { plugin->CommandExecute(text); }), 80u);
    EXPECT_EQ(BareCode([&] { plugin->FilePathGet(text); }), 80u);
    // The missing header path is met before the null model matters: this too is 80.
    EXPECT_EQ(BareCode([&] { plugin->FileOpen(nullptr); }), 80u);
    const std::int32_t two = 2;
    // Capabilities can be asked without a document. Of the numbers tried, 0 to 4 and 6 are
    // supported; 5, 7 and -1 are refused without an error.
    EXPECT_TRUE(plugin->CapabilityGet(&two));
    for (std::int32_t capability : {0, 1, 3, 4, 6}) EXPECT_TRUE(plugin->CapabilityGet(&capability));
    for (std::int32_t capability : {5, 7, -1}) EXPECT_FALSE(plugin->CapabilityGet(&capability));
}

TEST_F(PluginTest, QueryInterfaceAnswersItsFacesAndNewFileSetObjects) {
    PluginRef plugin;
    void* out = nullptr;
    EXPECT_EQ(plugin->QueryInterface(DataCache::plugin::IID_IInterface, &out), DataCache::S_OK);
    // The expected address comes from a cast because, with several base classes, each face may sit
    // at a different address in the object.
    EXPECT_EQ(out, static_cast<DataCache::plugin::IInterface*>(plugin.plugin));
    // The query added a reference. Releasing it leaves 1, the one PluginRef owns.
    EXPECT_EQ(plugin->Release(), 1u);
    EXPECT_EQ(plugin->QueryInterface(DataCache::plugin::IID_IInfo, &out), DataCache::S_OK);
    EXPECT_EQ(out, static_cast<DataCache::plugin::IInfo*>(plugin.plugin));
    static_cast<DataCache::plugin::IInfo*>(out)->Release();
    EXPECT_EQ(plugin->QueryInterface(DataCache::plugin::IID_IAccess64bitValue, &out),
              DataCache::S_OK);
    static_cast<DataCache::plugin::IAccess64bitValue*>(out)->Release();
    void* first = nullptr;
    void* second = nullptr;
    // Unlike the faces above, each request for this interface makes a new object, so the two
    // differ and each is released on its own.
    EXPECT_EQ(plugin->QueryInterface(DataCache::plugin::IID_IFile, &first), DataCache::S_OK);
    EXPECT_EQ(plugin->QueryInterface(DataCache::plugin::IID_IFile, &second), DataCache::S_OK);
    EXPECT_NE(first, second);
    static_cast<DataCache::plugin::IFile*>(first)->Release();
    static_cast<DataCache::plugin::IFile*>(second)->Release();
    // Any non-null value will do: it shows that a refused query sets the result to null.
    out = &out;
    EXPECT_EQ(plugin->QueryInterface(DataCache::IID_IUnknown, &out), DataCache::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // This id alone would give E_NOINTERFACE, so the answer shows that a null result pointer takes
    // precedence.
    EXPECT_EQ(plugin->QueryInterface(DataCache::IID_IUnknown, nullptr), DataCache::E_POINTER);
}

}  // namespace
