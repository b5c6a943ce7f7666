// A file set made, read, changed, copied, renamed and deleted through the loaded library, each
// step in a load of its own, as a host would do it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/timestamp.h"
#include "foundation/vector.h"
#include "host/error_value.h"
#include "host/interfaces/exports.h"
#include "host/interfaces/file.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/named_value.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/value_record.h"
#include "platform/module.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

#ifndef OQ_KORQRV_PATH
#error "OQ_KORQRV_PATH names the built plugin library"
#endif

namespace {

using DataCache::ToIntMsgVq;
using oq::rgo::String;
// The largest 32-bit count, passed to ask for everything from the start position on.
constexpr std::int32_t kAll = 0x7FFFFFFF;

std::u16string U(const String& text) {
    return std::u16string(text.CStr(), text.Length());
}
std::string Narrow(const String& text) {
    const std::u16string wide = U(text);
    return std::string(wide.begin(), wide.end());
}

// The tag has to fit T, because Set receives a bare pointer and a count. The pairs used here are 3
// with 32-bit integers, 6 with double, 7 with timestamps and 13 with unsigned 16-bit integers.
template <class T>
DataCache::ValueArrayVq Array(std::uint32_t tag, std::vector<T> values) {
    DataCache::ValueArrayVq array;
    array.Set(tag, values.data(), static_cast<std::int32_t>(values.size()));
    return array;
}

// Goes through ConvertedGet, so T may differ from the stored type: the unsigned 16-bit raw values
// are read as 32-bit integers and 65535 stays positive.
template <class T>
std::vector<T> Values(const DataCache::ValueArrayVq& values) {
    std::vector<T> out;
    for (std::int32_t i = 0; i < values.CountGet(); ++i) {
        out.push_back(values.template ConvertedGet<T>(i));
    }
    return out;
}

// One load of the library, unloaded at the end of the scope; its objects must be gone by then.
class Library {
  public:
    // Loads the library, looks up its two exports by name and runs the driver's init before the
    // factory can be used. If the load fails, module and factory stay null, and Make depends on
    // factory being set.
    Library() {
        const std::string narrow = OQ_KORQRV_PATH;
        path = std::u16string(narrow.begin(), narrow.end());
        module = oq::platform::ModuleLoad(path.c_str());
        if (module == nullptr) return;
        auto driverInit = reinterpret_cast<DataCache::plugin::DriverInitFunction>(
            oq::platform::ModuleExportGet(module, DataCache::plugin::kDriverInitName));
        factory = reinterpret_cast<DataCache::plugin::FactoryFunction>(
            oq::platform::ModuleExportGet(module, DataCache::plugin::kFactoryName));
        ToIntMsgVq status;
        driverInit(module, 0, &status);
    }
    ~Library() {
        if (module == nullptr) return;
        // The library's code is gone after this, so plugin objects have to be released earlier.
        // Tests declare the Library before the Model, so the model is destroyed first.
        oq::platform::ModuleFree(module);
        EXPECT_FALSE(oq::platform::ModuleIsLoaded(path.c_str()));
    }
    template <class Interface>
    Interface* Make(DataCache::IHostVq* host, const DataCache::GUID& id) {
        // The object comes back as a bare pointer and is cast without a check, so id must name the
        // same interface as the template argument. The caller releases the object.
        void* object = nullptr;
        ToIntMsgVq status;
        factory(host, nullptr, &id, &object, &status);
        EXPECT_EQ(status.CodeGet(), 0u);
        return static_cast<Interface*>(object);
    }

    void* module = nullptr;
    std::u16string path;
    DataCache::plugin::FactoryFunction factory = nullptr;
};

// The model: Meas (a BaseObject) with inline counts (i32), level (f64), times (time) and bulk
// samples (f64) and raw (u16); an empty one gets its definitions from the header.
struct Model {
    // With define false no Meas exists yet and meas ends up null. It appears when the plugin opens
    // a file, so the caller then has to look it up and assign meas again.
    explicit Model(bool define) {
        // Attached first, so that the base object can be found as the parent of Meas.
        root->BaseModelAttach();
        if (define) {
            meas = root->EntityCreate(u"Meas", root->EntityFind(testhost::kBaseObject), 0);
            meas->AttributeCreate(u"counts", 3, 0, -1);
            meas->AttributeCreate(u"level", 6, 0, -1);
            meas->AttributeCreate(u"times", 7, 0, -1);
            // Marks the two attributes whose values go to the separate bulk file; in the xml bulk
            // mode they are written into the header like the others.
            meas->AttributeCreate(u"samples", 6, 0, -1)->ExternalSet();
            meas->AttributeCreate(u"raw", 13, 0, -1)->ExternalSet();
        }
        meas = root->EntityFind(u"Meas");
    }
    DataCache::IAttributeVq* Attribute(const char16_t* name) const {
        return meas->AttributeFind(name);
    }
    testhost::RootModel root;
    testhost::Entity* meas = nullptr;
};

// Each value names its instance and position: instance 2, index 3 gives 2003.25. Values that land
// in the wrong place are therefore noticed. The quarter is exact in binary, so the values can be
// compared with ==.
std::vector<double> Samples(std::int32_t i, std::int32_t n) {
    std::vector<double> values;
    for (std::int32_t k = 0; k < n; ++k) values.push_back(i * 1000 + k + 0.25);
    return values;
}

const oq::rgo::Timestamp kTime(2026, 12, 31, 23, 59, 58, 0.5);

class FileSetTest : public ::testing::Test {
  protected:
    std::u16string Header(const char* name = "set.qrv") const { return dir.Wide(name); }

    // A plugin object with the header named.
    DataCache::plugin::IInterface* Plugin(Library& library, const std::u16string& header) {
        // The header path must be set before the file is created, opened or saved. The caller owns
        // the plugin object and releases it before the library goes.
        auto* plugin = library.Make<DataCache::plugin::IInterface>(
            &stored.host, DataCache::plugin::IID_IInterface);
        plugin->ParameterSet(String(header.c_str()));
        return plugin;
    }

    // Creates the set: `n` instances, instance attributes on the first, saved.
    void Create(std::int32_t n) {
        Library library;
        Model model(true);
        DataCache::plugin::IInterface* plugin = Plugin(library, Header());
        plugin->FileCreate(model.root.Get());
        for (std::int32_t i = 0; i < n; ++i) {
            testhost::ValueSource source;
            DataCache::ValueArrayVq name;
            // The names run ma, mb, mc and so on, one letter for each instance.
            name = (u"m" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str();
            // Record starts count from 1. Instance 2 gets counts 2, -2, 7 and raw 2, 65535; Check
            // works the same values out again from the instance number, so the two have to change
            // together.
            source.RecordAdd(model.Attribute(u"name"), 1, 1, name)
                .RecordAdd(model.Attribute(u"counts"), 1, 3, Array<std::int32_t>(3, {i, -i, 7}))
                .RecordAdd(model.Attribute(u"level"), 1, 3,
                           Array<double>(6, {std::nan(""), std::numeric_limits<double>::infinity(),
                                             -std::numeric_limits<double>::infinity()}))
                .RecordAdd(model.Attribute(u"times"), 1, 1, Array<oq::rgo::Timestamp>(7, {kTime}))
                .RecordAdd(model.Attribute(u"samples"), 1, 20, Array<double>(6, Samples(i, 20)))
                .RecordAdd(model.Attribute(u"raw"), 1, 2,
                           Array<std::uint16_t>(13, {static_cast<std::uint16_t>(i), 65535}));
            DataCache::IPluginInstanceVq* instance = nullptr;
            plugin->InstanceCreate(model.meas, &source, &instance);
            // Just the first instance gets gain, which Check expects at i = 0 and Change deletes.
            if (i == 0) {
                DataCache::NamedValueVq gain(String(u"gain"), 1, 1);
                gain.ValueGet() = Array<double>(6, {2.5});
                plugin->InstanceAttributeSet(instance, gain);
            }
            instance->Release();
        }
        // Saved explicitly while the plugin is still alive; the checks run in a later load and see
        // nothing but the files.
        plugin->FileSave();
        plugin->Release();
    }

    // The instances of the open set, each a reference the caller releases.
    std::vector<DataCache::IPluginInstanceVq*> Instances(DataCache::plugin::IInterface* plugin,
                                                         const Model& model) {
        DataCache::ValueArrayVq list;
        // Instance windows start at 0, unlike value records, which start at 1.
        const std::int32_t start = 0;
        const std::int32_t count = kAll;
        plugin->InstancesGet(model.meas, nullptr, &start, &count, list);
        // The array's data is a row of interface pointers. They are copied out as they are, with
        // no reference added, because the list already hands one over for each.
        auto** data = static_cast<DataCache::IPluginInstanceVq**>(list.DataGet());
        return std::vector<DataCache::IPluginInstanceVq*>(data, data + list.CountGet());
    }

    DataCache::ValueArrayVq Read(DataCache::plugin::IInterface* plugin,
                                 DataCache::IPluginInstanceVq* instance,
                                 DataCache::IAttributeVq* attribute, std::int32_t start = 1) {
        // The record goes in with the attribute and range wanted, and the plugin fills in its
        // values.
        DataCache::ValueRecordVq record(attribute, start, kAll);
        plugin->AttributeValueGet(instance, record);
        return record.ValuesGet();
    }

    // Checks the whole set as Create made it, with the changes of Change when `changed`.
    void Check(const std::u16string& header, std::int32_t n, bool changed) {
        Library library;
        Model model(false);
        // Shows that the definitions really come from the file: before the open the model has no
        // Meas. A failed ASSERT ends only this helper, and the calling test goes on.
        ASSERT_EQ(model.meas, nullptr);
        DataCache::plugin::IInterface* plugin = Plugin(library, header);
        plugin->FileOpen(model.root.Get());
        // The open has added the entity to the root, but the model's own pointer is still null
        // until it is set here.
        model.meas = model.root->EntityFind(u"Meas");
        ASSERT_NE(model.meas, nullptr);
        const std::vector<DataCache::IPluginInstanceVq*> instances = Instances(plugin, model);
        // Change deletes the last instance, so one fewer is left.
        EXPECT_EQ(instances.size(), static_cast<std::size_t>(changed ? n - 1 : n));
        for (DataCache::IPluginInstanceVq* instance : instances) {
            // Ids are given from 1 in creation order, so id 3 is the instance made with i = 2.
            // Deleting the last one leaves the other numbers as they are.
            const std::int32_t i = static_cast<std::int32_t>(instance->IdGet()) - 1;
            SCOPED_TRACE(i);
            EXPECT_EQ(Values<std::int32_t>(Read(plugin, instance, model.Attribute(u"counts"))),
                      (std::vector<std::int32_t>{i, -i, 7}));
            const std::vector<double> level =
                Values<double>(Read(plugin, instance, model.Attribute(u"level")));
            ASSERT_EQ(level.size(), 3u);
            // NaN is not equal to itself, so the three values cannot be compared as one vector.
            EXPECT_TRUE(std::isnan(level[0]));
            EXPECT_EQ(level[1], std::numeric_limits<double>::infinity());
            EXPECT_EQ(level[2], -std::numeric_limits<double>::infinity());
            const DataCache::ValueArrayVq times = Read(plugin, instance, model.Attribute(u"times"));
            ASSERT_EQ(times.CountGet(), 1);
            EXPECT_EQ(static_cast<const oq::rgo::Timestamp*>(times.DataGet())->seconds,
                      kTime.seconds);
            std::vector<double> samples = Samples(i, 20);
            if (changed && i == 0) {
                samples = Samples(i, 100);
                // Change writes -4, -5 and -6 from record start 5, which is index 4 here; the
                // indexes 4 to 6 thus hold their own negative.
                for (int k = 4; k < 7; ++k) samples[k] = -k;
            }
            EXPECT_EQ(Values<double>(Read(plugin, instance, model.Attribute(u"samples"))), samples);
            auto* wide = static_cast<DataCache::plugin::IAccess64bitValue*>(nullptr);
            void* face = nullptr;
            // The 64-bit count sits on a second interface of the same object. The query hands out
            // a reference of its own, which is released after the one call.
            ASSERT_EQ(plugin->QueryInterface(DataCache::plugin::IID_IAccess64bitValue, &face), 0);
            wide = static_cast<DataCache::plugin::IAccess64bitValue*>(face);
            // The count has to agree with the values read: 100 for the changed first instance, 20
            // for the others.
            EXPECT_EQ(wide->ValueCountGet64(instance, model.Attribute(u"samples")), samples.size());
            wide->Release();
            // Emptied on the first instance by Change; all others still hold their number and
            // 65535.
            const std::vector<std::int32_t> raw = changed && i == 0
                                                      ? std::vector<std::int32_t>{}
                                                      : std::vector<std::int32_t>{i, 65535};
            EXPECT_EQ(Values<std::int32_t>(Read(plugin, instance, model.Attribute(u"raw"))), raw);
            if (i == 0) {
                DataCache::NamedValueVq gain(String(u"gain"), 1, 1);
                if (changed) {
                    oq::rgo::Vector<DataCache::NamedValueVq> all;
                    // Reads the whole list, which shows both that gain is gone and that no other
                    // attribute has appeared.
                    plugin->InstanceAttributesGet(instance, all);
                    EXPECT_EQ(all.Size(), 0u);
                } else {
                    plugin->InstanceAttributeGet(instance, gain);
                    EXPECT_EQ(Values<double>(gain.ValueGet()), (std::vector<double>{2.5}));
                }
            }
            String key;
            // A key must lead back to the same instance. The lookup gives a new reference, so
            // equality is asked of the instance rather than judged by the pointers.
            plugin->InstanceKeyGet(instance, key);
            DataCache::IPluginInstanceVq* found = nullptr;
            plugin->InstanceByKeyGet(key, &found);
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(found->IsEqual(instance));
            found->Release();
        }
        // The instances are given back before the plugin object that made them.
        for (DataCache::IPluginInstanceVq* instance : instances) instance->Release();
        plugin->Release();
    }

    // Grows the first instance's samples past their room, writes at start 5, empties its raw
    // values, drops its instance attribute and deletes the last instance; saved.
    void Change(std::int32_t n) {
        Library library;
        Model model(false);
        DataCache::plugin::IInterface* plugin = Plugin(library, Header());
        plugin->FileOpen(model.root.Get());
        model.meas = model.root->EntityFind(u"Meas");
        std::vector<DataCache::IPluginInstanceVq*> instances = Instances(plugin, model);
        ASSERT_EQ(instances.size(), static_cast<std::size_t>(n));
        DataCache::IPluginInstanceVq* first = instances[0];
        // The set was saved with 20 samples, so writing 100 from position 1 needs more room than
        // the stored block has.
        DataCache::ValueRecordVq grown(model.Attribute(u"samples"), 1, 100);
        grown.ValuesGet() = Array<double>(6, Samples(0, 100));
        plugin->AttributeValueSet(first, grown);
        // Has to follow the long write, which would otherwise overwrite these three positions, 5
        // to 7, again.
        DataCache::ValueRecordVq window(model.Attribute(u"samples"), 5, 3);
        window.ValuesGet() = Array<double>(6, {-4, -5, -6});
        plugin->AttributeValueSet(first, window);
        // The count is passed by address; setting it to 0 empties the values but keeps the
        // instance.
        const std::uint32_t none = 0;
        plugin->ValueCountSet(first, model.Attribute(u"raw"), &none);
        plugin->InstanceAttributeDelete(first, String(u"gain"));
        // With at least two instances this is not the first one, which carries the other changes.
        plugin->InstanceDelete(instances.back());
        // The deleted instance is released too, as deleting it does not give up the caller's
        // reference.
        for (DataCache::IPluginInstanceVq* instance : instances) instance->Release();
        plugin->FileSave();
        plugin->Release();
    }

    // One host serves every load of a test, so its reference count shows whether a plugin left
    // something behind.
    testhost::testing::StoredHost stored;
    oq::testing::TempDir dir;
};

TEST_F(FileSetTest, MadeReadChangedAndReadAgainInLoadsOfTheirOwn) {
    Create(4);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "set.qrx"));
    const std::string header = dir.Read("set.qrv");
    // The header points to its bulk file by bare name, with no directory, which lets the pair be
    // moved together.
    EXPECT_NE(header.find("url=\"set.qrx\""), std::string::npos) << header;
    Check(Header(), 4, false);
    Change(4);
    Check(Header(), 4, true);
    // Counted after all loads have ended: a plugin object that kept the host would leave the
    // number above 1.
    EXPECT_EQ(stored.host.RefsGet(), 1u);  // the program's own holder
}

TEST_F(FileSetTest, SerialisingABulkSetIsRefusedAndErrorsArriveByType) {
    Create(1);
    Library library;
    Model model(false);
    DataCache::plugin::IInterface* plugin = Plugin(library, Header());
    plugin->FileOpen(model.root.Get());
    // The command text is both input and output. Success replaces it with the serialised document,
    // as the xml bulk mode test shows; a refusal leaves it as it was, which is checked below.
    String command(u"serialize");
    try {
        plugin->CommandExecute(command);
        ADD_FAILURE() << "serialised";
    } catch (const ToIntMsgVq& error) {
        EXPECT_EQ(error.CodeGet(), 65u);
        // A search from the end limited to position 0 is a test for a prefix, so the rest of the
        // message stays open.
        EXPECT_EQ(Narrow(error.TextGet())
                      .rfind("QRVDocument(481): ERROR(65): Unexpected error: "
                             "unable to serialize",
                             0),
                  0u)
            << Narrow(error.TextGet());
    }
    EXPECT_EQ(U(command), u"serialize");
    DataCache::IPluginInstanceVq* found = nullptr;
    try {
        // A key of blanks is not empty but holds no id, and the message quotes it as given.
        plugin->InstanceByKeyGet(String(u"   "), &found);
        ADD_FAILURE() << "found";
    } catch (const ToIntMsgVq& error) {
        EXPECT_EQ(error.CodeGet(), 34u);
        EXPECT_EQ(Narrow(error.TextGet()),
                  "plugin(503): ERROR(34): \"   \" is not a valid key. It does not contain an id.");
    }
    plugin->Release();
    // A new object with a header path but no file created or opened, so there is nothing to save.
    auto* fresh = Plugin(library, Header());
    try {
        fresh->FileSave();
        ADD_FAILURE() << "saved";
    } catch (const DataCache::cErrCodeVq code) {
        EXPECT_EQ(code, DataCache::cErrFile);
    }
    fresh->Release();
}

TEST_F(FileSetTest, AnXmlBulkModeSetSerialises) {
    {
        Library library;
        Model model(true);
        DataCache::plugin::IInterface* plugin = Plugin(library, Header());
        // A second parameter after the header path, again set before the file is created.
        plugin->ParameterSet(String(u"<bulkmode>xml</bulkmode>"));
        plugin->FileCreate(model.root.Get());
        testhost::ValueSource source;
        // Only samples is given a record, enough to show that bulk values appear as plain text in
        // the serialised document.
        source.RecordAdd(model.Attribute(u"samples"), 1, 2, Array<double>(6, {1.5, 2.5}));
        DataCache::IPluginInstanceVq* instance = nullptr;
        plugin->InstanceCreate(model.meas, &source, &instance);
        instance->Release();
        String command(u"serialize");
        plugin->CommandExecute(command);
        EXPECT_NE(U(command).find(u"<samples>1.5 2.5</samples>"), std::u16string::npos)
            << Narrow(command);
        plugin->Release();
    }
    // The set is never saved in this test, so this shows that neither creating nor serialising
    // writes a bulk file.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "set.qrx"));
}

TEST_F(FileSetTest, TheFileSetObjectListsCopiesRenamesAndDeletes) {
    Create(2);
    // The target directory is made by the test before the copy and the rename use it.
    std::filesystem::create_directory(dir.Path() / "other");
    const std::u16string copy = dir.Wide("other/copy.qrv");
    const std::u16string renamed = dir.Wide("other/renamed.qrv");
    {
        // The scope unloads the library before Check loads it again; the destructor would report a
        // load that was still held.
        Library library;
        auto* files =
            library.Make<DataCache::plugin::IFile>(&stored.host, DataCache::plugin::IID_IFile);
        oq::rgo::Vector<String> list;
        files->FileListGet(String(Header().c_str()), list);
        // A set of two files: the header comes first, then the bulk file it points to.
        ASSERT_EQ(list.Size(), 2u);
        EXPECT_EQ(U(*list.At(0)), Header());
        EXPECT_EQ(U(*list.At(1)), dir.Wide("set.qrx"));
        files->Copy(String(Header().c_str()), String(copy.c_str()));
        files->Release();
    }
    // Opens the copy under its new name, so the copied header must lead to bulk values that can be
    // read.
    Check(copy, 2, false);
    {
        Library library;
        auto* files =
            library.Make<DataCache::plugin::IFile>(&stored.host, DataCache::plugin::IID_IFile);
        files->Rename(String(copy.c_str()), String(renamed.c_str()));
        // Given the header alone, the delete also has to remove set.qrx, which is checked below.
        files->Delete(String(Header().c_str()));
        files->Release();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "other/copy.qrv"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "set.qrv"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "set.qrx"));
    // The original files are gone by now, so the renamed set can pass only if it refers to its own
    // bulk file and not to set.qrx.
    Check(renamed, 2, false);
}

}  // namespace
