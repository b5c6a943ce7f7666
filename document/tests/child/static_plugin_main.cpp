// A host that keeps a plugin object with an open document in static storage and returns from
// main without unloading the library: the object is released after the library's own statics
// are gone, and the process must still end cleanly. Argument: a folder for the header.
#include <cstdio>
#include <string>

#include "host/error_value.h"
#include "host/interfaces/exports.h"
#include "host/interfaces/plugin.h"
#include "platform/module.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/host.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"

namespace {

struct Kept {
    ~Kept() {
        if (plugin != nullptr) plugin->Release();
    }
    testhost::testing::StoredHost stored;
    testhost::RootModel root;
    DataCache::plugin::IInterface* plugin = nullptr;
};

Kept kept;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string library = OQ_KORQRV_PATH;
    void* module = oq::platform::ModuleLoad(std::u16string(library.begin(), library.end()).c_str());
    if (module == nullptr) return 3;
    auto driverInit = reinterpret_cast<DataCache::plugin::DriverInitFunction>(
        oq::platform::ModuleExportGet(module, DataCache::plugin::kDriverInitName));
    auto factory = reinterpret_cast<DataCache::plugin::FactoryFunction>(
        oq::platform::ModuleExportGet(module, DataCache::plugin::kFactoryName));
    DataCache::ToIntMsgVq status;
    driverInit(module, 0, &status);
    void* object = nullptr;
    factory(&kept.stored.host, nullptr, &DataCache::plugin::IID_IInterface, &object, &status);
    if (object == nullptr) return 4;
    kept.plugin = static_cast<DataCache::plugin::IInterface*>(object);
    kept.root->BaseModelAttach();
    kept.root->EntityCreate(u"Meas", kept.root->EntityFind(testhost::kBaseObject), 0);
    const std::string header = std::string(argv[1]) + "/kept.qrv";
    try {
        kept.plugin->ParameterSet(
            oq::rgo::String(std::u16string(header.begin(), header.end()).c_str()));
        kept.plugin->FileCreate(kept.root.Get());
    } catch (...) {
        return 5;
    }
    return 0;
}
