// A header opened through the plugin, as a host opens a file set: the first byte holds flags
// (bit 0: a bulk file follows the header after the first "\0QRX\0"; bit 1: open read-only; bit
// 2: validate; bit 3: save after reading), the rest is the header's bytes (set.qrv) and the bulk
// file's (set.qrx). The plugin object comes from the module's factory with the test host as
// host, over a model directory that holds the sample models; every instance of every entity is
// read, attribute by attribute, with its instance attributes. A failure must be a host error
// value or a bare host code; anything else, a crash, a leak, a hang or a need for more than 1 GB
// is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/module.h"
#include "foundation/host_error_code.h"
#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/host_check.h"
#include "host/error_value.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/named_value.h"
#include "host/value_array.h"
#include "host/value_record.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"

#ifndef OQ_EXAMPLE_MODELS
#error "OQ_EXAMPLE_MODELS names examples/models of the source tree"
#endif

namespace {

namespace fs = std::filesystem;
using DataCache::plugin::IInterface;
using oq::rgo::String;

constexpr std::int32_t kAll = 0x7FFFFFFF;
constexpr char kSeparator[] = {'\0', 'Q', 'R', 'X', '\0'};

struct Folder {
    Folder() {
        base = fs::path(oq::fuzz::ScratchFolder());
        std::error_code ignored;
        fs::copy(fs::path(OQ_EXAMPLE_MODELS), base / "models",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
        models = (base / "models").u16string() + u"/";
        header = base / "set.qrv";
        bulk = base / "set.qrx";
        DataCache::ToIntMsgVq status;
        QRV::DriverInit(nullptr, 0, &status);
    }
    fs::path base;
    std::u16string models;
    fs::path header;
    fs::path bulk;
    testhost::testing::StoredHost stored;
};

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reads every value the set holds.
void ReadAll(IInterface* plugin, testhost::RootModel& root) {
    for (std::int32_t e = 0; e < root->EntityCount(); ++e) {
        testhost::Entity* entity = root->EntityGet(e);
        if (plugin->InstanceCountGet(entity) == 0) continue;
        DataCache::ValueArrayVq list;
        const std::int32_t start = 0;
        const std::int32_t count = 64;
        plugin->InstancesGet(entity, nullptr, &start, &count, list);
        struct Release {
            DataCache::ValueArrayVq& list;
            ~Release() { list.ReferencesRelease(); }
        } release{list};
        for (std::int32_t i = 0; i < list.CountGet(); ++i) {
            auto* instance = list.ElementGet<DataCache::IPluginInstanceVq*>(i);
            for (std::int32_t k = 0; k < entity->AttributeCount(); ++k) {
                DataCache::IAttributeVq* attribute = entity->AttributeGet(k);
                try {
                    (void)plugin->ValueCountGet(instance, attribute);
                    DataCache::ValueRecordVq record(attribute, 1, kAll);
                    plugin->AttributeValueGet(instance, record);
                    record.ValuesGet().ReferencesRelease();
                } catch (DataCache::cErrCodeVq) {
                } catch (const DataCache::ToIntMsgVq&) {
                }
            }
            try {
                oq::rgo::Vector<DataCache::NamedValueVq> named;
                plugin->InstanceAttributesGet(instance, named);
                String key;
                plugin->InstanceKeyGet(instance, key);
            } catch (DataCache::cErrCodeVq) {
            } catch (const DataCache::ToIntMsgVq&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    oq::fuzz::ProcessStart();
    static Folder folder;
    const std::uint8_t flags = data[0];
    const std::uint8_t* header = data + 1;
    std::size_t headerSize = size - 1;
    std::error_code ignored;
    fs::remove(folder.bulk, ignored);
    if ((flags & 1) != 0) {
        const std::uint8_t* end = header + headerSize;
        const auto* at = std::search(header, end, kSeparator, kSeparator + sizeof kSeparator);
        headerSize = static_cast<std::size_t>(at - header);
        if (at != end) {
            Write(folder.bulk, at + sizeof kSeparator,
                  static_cast<std::size_t>(end - at) - sizeof kSeparator);
        }
    }
    Write(folder.header, header, headerSize);

    {
        testhost::RootModel root;
        root->ModelDirectorySet(folder.models.c_str());
        void* object = nullptr;
        DataCache::ToIntMsgVq status;
        QRV::Factory(&folder.stored.host, nullptr, &DataCache::plugin::IID_IInterface, &object,
                     &status);
        auto* plugin = static_cast<IInterface*>(object);
        if (plugin == nullptr) return 0;
        try {
            const std::u16string path = folder.header.u16string();
            std::u16string parameters = u"<filename";
            if ((flags & 2) != 0) parameters += u" readonly='yes'";
            parameters += u">" + path + u"</filename>";
            if ((flags & 4) != 0) parameters += u"<validate>yes</validate>";
            parameters += u"<logfile outbitmask='4'>" + path + u".log</logfile>";
            plugin->ParameterSet(String(parameters.c_str()));
            plugin->FileOpen(root.Get());
            ReadAll(plugin, root);
            if ((flags & 8) != 0) plugin->FileSave();
        } catch (DataCache::cErrCodeVq) {
        } catch (const DataCache::ToIntMsgVq&) {
        }
        plugin->Release();
    }
    oq::fuzz::HostCheck();
    return 0;
}
