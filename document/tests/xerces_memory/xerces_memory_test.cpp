// Xerces' own allocations failing while the plugin opens a set: the host hears bare 81 (or
// another host error), never a Xerces exception. Xerces keeps the first memory manager it is
// given, so this suite starts Xerces itself, with a manager that can fail, before anything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "document/plugin.h"
#include "host/error_value.h"
#include "host/interfaces/plugin_instance.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using oq::rgo::String;

void LeakCheckOff() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
}
void LeakCheckOn() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

// Counts allocations; the failAt-th one from the last arming throws as Xerces expects.
class FailingManager final : public xercesc::MemoryManager {
  public:
    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
    void* allocate(XMLSize_t size) override {
        if (failAt != 0 && ++count == failAt) throw xercesc::OutOfMemoryException();
        void* block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr) throw xercesc::OutOfMemoryException();
        return block;
    }
    void deallocate(void* block) override { std::free(block); }

    void Arm(std::uint64_t k) {
        count = 0;
        failAt = k;
    }
    std::uint64_t count = 0;
    std::uint64_t failAt = 0;
};

FailingManager manager;

class XercesWithManager : public ::testing::Environment {
  public:
    void SetUp() override {
        xercesc::XMLPlatformUtils::Initialize("en_US", nullptr, nullptr, &manager);
    }
    void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new XercesWithManager);

TEST(XercesMemory, AnOpenRunningOutOfXercesMemoryGivesAHostError) {
    testhost::testing::StoredHost stored;
    oq::testing::TempDir dir;
    const String header(dir.Wide("set.qrv").c_str());
    {
        testhost::RootModel root;
        root->BaseModelAttach();
        testhost::Entity* meas =
            root->EntityCreate(u"Meas", root->EntityFind(testhost::kBaseObject), 0);
        testhost::Attribute* samples = meas->AttributeCreate(u"samples", 6, 0, -1);
        samples->ExternalSet();
        QRV::Plugin* plugin = new QRV::Plugin();
        plugin->ParameterSet(header);
        plugin->FileCreate(root.Get());
        testhost::ValueSource source;
        const double values[3] = {1, 2, 3};
        DataCache::ValueArrayVq array;
        array.Set(6, values, 3);
        source.RecordAdd(samples, 1, 3, array);
        DataCache::IPluginInstanceVq* instance = nullptr;
        plugin->InstanceCreate(meas, &source, &instance);
        instance->Release();
        plugin->FileSave();
        plugin->Release();
    }
    // The allocations of one open.
    std::uint64_t total = 0;
    {
        testhost::RootModel root;
        root->BaseModelAttach();
        QRV::Plugin* plugin = new QRV::Plugin();
        plugin->ParameterSet(header);
        manager.Arm(0);
        manager.failAt = ~std::uint64_t{0};
        plugin->FileOpen(root.Get());
        total = manager.count;
        manager.Arm(0);
        plugin->Release();
    }
    ASSERT_GT(total, 10u);
    RecordProperty("XercesAllocations", std::to_string(total));
    std::uint32_t outOfMemory = 0;
    for (std::uint64_t k = 1; k <= total; k += k < 300 ? 1 : 17) {
        SCOPED_TRACE(k);
        testhost::RootModel root;
        root->BaseModelAttach();
        QRV::Plugin* plugin = new QRV::Plugin();
        plugin->ParameterSet(header);
        manager.Arm(k);
        // Xerces does not free everything it holds once it ran out of memory: what it allocates
        // in the faulted open is not reported as leaked.
        LeakCheckOff();
        try {
            plugin->FileOpen(root.Get());
        } catch (const DataCache::cErrCodeVq code) {
            if (code == DataCache::cErrOutOfMemory) ++outOfMemory;
        } catch (const DataCache::ToIntMsgVq&) {
        } catch (const xercesc::OutOfMemoryException&) {
            ADD_FAILURE() << "Xerces' exception reached the host";
        }
        LeakCheckOn();
        manager.Arm(0);
        plugin->Release();
    }
    EXPECT_GT(outOfMemory, 0u);
}

}  // namespace
