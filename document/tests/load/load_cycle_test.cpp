// The built plugin library loaded as a host loads it: through the system loader and its two
// exports, with the test host as the host framework.
#include <gtest/gtest.h>

#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "host/error_value.h"
#include "host/interfaces/exports.h"
#include "host/interfaces/file.h"
#include "host/interfaces/plugin.h"
#include "platform/module.h"
#include "platform/testing/temp_dir.h"
#include "testhost/host.h"

#ifndef OQ_KORQRV_PATH
#error "OQ_KORQRV_PATH names the built plugin library"
#endif

namespace {

using DataCache::ToIntMsgVq;
using oq::rgo::String;

std::u16string LibraryPath() {
    const std::string narrow = OQ_KORQRV_PATH;
    return std::u16string(narrow.begin(), narrow.end());
}

// One load of the library with its two exports.
struct Loaded {
    explicit Loaded(const std::u16string& path) : module(oq::platform::ModuleLoad(path.c_str())) {
        if (module == nullptr) return;
        driverInit = reinterpret_cast<DataCache::plugin::DriverInitFunction>(
            oq::platform::ModuleExportGet(module, DataCache::plugin::kDriverInitName));
        factory = reinterpret_cast<DataCache::plugin::FactoryFunction>(
            oq::platform::ModuleExportGet(module, DataCache::plugin::kFactoryName));
    }
    void* module;
    DataCache::plugin::DriverInitFunction driverInit = nullptr;
    DataCache::plugin::FactoryFunction factory = nullptr;
};

// A load cycle: start, both objects, a parameter text, release, unload.
void Cycle(testhost::Host& host, const oq::testing::TempDir& dir) {
    const std::u16string path = LibraryPath();
    Loaded loaded(path);
    ASSERT_NE(loaded.module, nullptr);
    ASSERT_NE(loaded.driverInit, nullptr);
    ASSERT_NE(loaded.factory, nullptr);
    ToIntMsgVq status;
    loaded.driverInit(loaded.module, 0, &status);
    ASSERT_EQ(status.CodeGet(), 0u);
    void* plugin = nullptr;
    void* file = nullptr;
    loaded.factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &plugin, &status);
    loaded.factory(&host, nullptr, &DataCache::plugin::IID_IFile, &file, &status);
    ASSERT_EQ(status.CodeGet(), 0u);
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(host.RefsGet(), 1u);
    auto* object = static_cast<DataCache::plugin::IInterface*>(plugin);
    const std::u16string header = dir.Wide("set.qrv");
    // The read-only attribute is read without regard to case, through the collator.
    object->ParameterSet(String((u"<filename readonly='No'>" + header + u"</filename>").c_str()));
    bool capable = false;
    const std::int32_t capability = 2;
    capable = object->CapabilityGet(&capability);
    EXPECT_TRUE(capable);
    // Errors cross the boundary as the host's own types.
    try {
        object->FileSave();
        ADD_FAILURE() << "saved without a document";
    } catch (const DataCache::cErrCodeVq code) {
        EXPECT_EQ(code, DataCache::cErrFile);
    }
    object->Release();
    static_cast<DataCache::plugin::IFile*>(file)->Release();
    EXPECT_TRUE(oq::platform::ModuleFree(loaded.module));
    EXPECT_FALSE(oq::platform::ModuleIsLoaded(path.c_str()));
    EXPECT_EQ(host.RefsGet(), 0u);
}

TEST(LoadedLibrary, EveryCycleUnloadsStopsXercesAndBalancesTheHost) {
    oq::testing::TempDir dir;
    testhost::Host host;
    for (int cycle = 0; cycle < 50 && !::testing::Test::HasFailure(); ++cycle) {
        SCOPED_TRACE(cycle);
        Cycle(host, dir);
#if !defined(_WIN32)
        // One Xerces per process, shared with the host: the library's start was the only one.
        EXPECT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
#endif
        EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
    }
}

TEST(LoadedLibrary, AHostsOwnXercesStartOutlivesEveryCycle) {
    oq::testing::TempDir dir;
    testhost::Host host;
    xercesc::XMLPlatformUtils::Initialize();
    const char text[] = "<a><b/></a>";
    for (int cycle = 0; cycle < 5 && !::testing::Test::HasFailure(); ++cycle) {
        SCOPED_TRACE(cycle);
        Cycle(host, dir);
        xercesc::XercesDOMParser parser;
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text), sizeof text - 1,
                                          "memory");
        parser.parse(source);
        ASSERT_NE(parser.getDocument(), nullptr);
        EXPECT_NE(parser.getDocument()->getDocumentElement(), nullptr);
    }
    xercesc::XMLPlatformUtils::Terminate();
}

}  // namespace
