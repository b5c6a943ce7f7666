// The module state behind the two exports, on states of the tests' own with counting Xerces
// calls.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/RuntimeException.hpp>

#include "document/module.h"
#include "document/plugin.h"
#include "host/file_set.h"
#include "host/host_object.h"
#include "host/interfaces/file.h"
#include "host/interfaces/plugin.h"
#include "platform/alloc.h"
#include "testhost/host.h"

namespace {

using DataCache::ToIntMsgVq;
using oq::rgo::String;

// What the counting calls do and saw.
struct XmlCalls {
    // The counters are atomic because two tests call into the module from two threads. The other
    // fields are plain and are set only while no such thread runs.
    std::atomic<int> initialized{0};
    std::atomic<int> terminated{0};
    int throwOnInitialize = 0;  // 1: an XMLException, 2: an OutOfMemoryException
    // The host's references when Xerces was terminated.
    const testhost::Host* host = nullptr;
    std::uint32_t hostRefsAtTerminate = 0;
};
// Global because the call table below holds addresses of plain functions, which cannot carry state
// of their own.
XmlCalls calls;

void Initialize() {
    // Counted before the throw, so a failed start still shows up as one attempt.
    ++calls.initialized;
    if (calls.throwOnInitialize == 1) {
        throw xercesc::RuntimeException(__FILE__, __LINE__,
                                        xercesc::XMLExcepts::Gen_NoDTDValidator);
    }
    if (calls.throwOnInitialize == 2) throw xercesc::OutOfMemoryException();
}
void Terminate() {
    ++calls.terminated;
    // Taken at the moment of the call, because after the unload the count is 0 whichever of the
    // two steps came first.
    if (calls.host != nullptr) calls.hostRefsAtTerminate = calls.host->RefsGet();
}

constexpr QRV::XmlPlatformCalls kCounting{&Initialize, &Terminate};

// Uses the stored length instead of looking for a terminator, so the whole text is compared.
std::u16string U(const String& text) {
    return std::u16string(text.CStr(), text.Length());
}

// Flipping the lowest bit always gives a different byte. The id is taken by value, so the shared
// constant stays as it is.
DataCache::GUID Changed(DataCache::GUID id, int byte) {
    reinterpret_cast<unsigned char*>(&id)[byte] ^= 0x01;
    return id;
}

class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The kept host is shared by the whole process and the first one given wins, so one left
        // from an earlier test would be used in place of this test's host.
        DataCache::testing::HostInterfaceReset();
        calls.initialized = 0;
        calls.terminated = 0;
        calls.throwOnInitialize = 0;
        calls.host = nullptr;
    }
    void TearDown() override {
        // Runs before the fixture's host is destroyed, so no pointer to it stays behind. The
        // allocation reset covers a test that ended early with a failure still armed.
        DataCache::testing::HostInterfaceReset();
        oq::platform::fault::AllocReset();
    }

    testhost::Host host;
};

TEST_F(ModuleTest, ReasonZeroStartsOnceAndOtherReasonsStartNothing) {
    QRV::ModuleState module(kCounting);
    // A text on a status with code 0 shows whether a successful start touches the status; it must
    // not.
    ToIntMsgVq status(0, String(u"kept"));
    module.DriverInit(nullptr, 0, &status);
    module.DriverInit(nullptr, 0, &status);
    EXPECT_EQ(calls.initialized, 1);
    EXPECT_EQ(status.CodeGet(), 0u);
    EXPECT_EQ(U(status.TextGet()), u"kept");

    QRV::ModuleState other(kCounting);
    // A status that arrives with an error blocks the start: code 7 stays, only the text is set,
    // and Initialize is not called.
    ToIntMsgVq refused(7);
    other.DriverInit(nullptr, 0, &refused);
    EXPECT_EQ(refused.CodeGet(), 7u);
    EXPECT_EQ(U(refused.TextGet()), u"Unable to initialize the memory methods");
    const struct {
        std::int16_t reason;
        // The incoming 9 is replaced in each case, by 0 for reason 1 and by 157 for -1 and 2.
        // Reason 0 above kept its incoming code instead.
        std::uint32_t code;
    } reasons[] = {{1, 0}, {-1, 157}, {2, 157}};
    for (const auto& row : reasons) {
        ToIntMsgVq reasonStatus(9);
        other.DriverInit(nullptr, row.reason, &reasonStatus);
        EXPECT_EQ(reasonStatus.CodeGet(), row.code) << row.reason;
    }
    // The single call came from the first module state; the second one started nothing through any
    // of its four calls.
    EXPECT_EQ(calls.initialized, 1);
    EXPECT_EQ(other.StartCountGet(), 0u);
}

TEST_F(ModuleTest, AFailedStartIsReportedAndNeverTerminated) {
    for (int kind : {1, 2}) {
        calls.throwOnInitialize = kind;
        calls.initialized = 0;
        calls.terminated = 0;
        {
            QRV::ModuleState module(kCounting);
            ToIntMsgVq status;
            module.DriverInit(nullptr, 0, &status);
            // Preset to a non-null address, so the null check below proves that the factory wrote
            // the pointer.
            void* object = &status;
            ToIntMsgVq factoryStatus;
            module.Factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &object,
                           &factoryStatus);
            EXPECT_EQ(object, nullptr);
            if (kind == 1) {
                // Built from the same message code, so the expected text comes from Xerces itself
                // and need not be spelled out here.
                const xercesc::RuntimeException expected(__FILE__, __LINE__,
                                                         xercesc::XMLExcepts::Gen_NoDTDValidator);
                EXPECT_EQ(status.CodeGet(), 65u);
                EXPECT_EQ(U(status.TextGet()), std::u16string(expected.getMessage()));
                EXPECT_EQ(U(factoryStatus.TextGet()), std::u16string(expected.getMessage()));
            } else {
                EXPECT_EQ(status.CodeGet(), 81u);
            }
            // The factory repeats the failure of the first start. The count of 1 checked after the
            // scope shows that it did not try Initialize again.
            EXPECT_EQ(factoryStatus.CodeGet(), status.CodeGet());
            EXPECT_EQ(module.StartCountGet(), 0u);
        }
        EXPECT_EQ(calls.initialized, 1);
        // The module state is gone by now, so its destructor has run and has not terminated a
        // Xerces that did not start.
        EXPECT_EQ(calls.terminated, 0);
    }
}

TEST_F(ModuleTest, TheFactoryStartsXercesWhenNoOneDid) {
    {
        QRV::ModuleState module(kCounting);
        // There is no DriverInit call, so the first round starts Xerces and the second must find
        // it running. Both objects are released inside the scope, since a living plugin would hold
        // back the Terminate expected below.
        for (int i = 0; i < 2; ++i) {
            void* object = nullptr;
            ToIntMsgVq status;
            module.Factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &object, &status);
            ASSERT_NE(object, nullptr);
            static_cast<DataCache::plugin::IInterface*>(object)->Release();
        }
        EXPECT_EQ(calls.initialized, 1);
        EXPECT_EQ(module.StartCountGet(), 1u);
    }
    EXPECT_EQ(calls.terminated, 1);
}

TEST_F(ModuleTest, EveryPluginCallMakesANewObjectAndLeavesTheStatusAsItCame) {
    QRV::ModuleState module(kCounting);
    // The factory does its work despite the incoming error 5, unlike DriverInit, which refuses to
    // start with one.
    ToIntMsgVq status(5, String(u"x"));
    void* first = nullptr;
    void* second = nullptr;
    module.Factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &first, &status);
    module.Factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &second, &status);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(status.CodeGet(), 5u);
    EXPECT_EQ(U(status.TextGet()), u"x");
    for (void* object : {first, second}) {
        auto* plugin = static_cast<DataCache::plugin::IInterface*>(object);
        // A count of 2 after one AddRef means that each new object starts with one reference,
        // owned by the caller.
        EXPECT_EQ(plugin->AddRef(), 2u);
        EXPECT_EQ(plugin->Release(), 1u);
        EXPECT_EQ(plugin->Release(), 0u);
    }
}

TEST_F(ModuleTest, TheFileSetIdGivesAFileSetObjectAndOtherIdsNothing) {
    QRV::ModuleState module(kCounting);
    ToIntMsgVq status(0, String(u"t"));
    void* object = nullptr;
    module.Factory(&host, nullptr, &DataCache::plugin::IID_IFile, &object, &status);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(status.CodeGet(), 0u);
    auto* file = static_cast<DataCache::plugin::IFile*>(object);
    void* again = nullptr;
    // The query returns the same pointer with a reference of its own, hence the two releases
    // below.
    EXPECT_EQ(file->QueryInterface(DataCache::plugin::IID_IFile, &again), DataCache::S_OK);
    EXPECT_EQ(again, object);
    file->Release();
    file->Release();

    // Changing byte 0 or byte 15 covers both ends of the 16-byte id, so a comparison of only part
    // of it would be noticed.
    const DataCache::GUID others[] = {
        DataCache::IID_IUnknown, Changed(DataCache::plugin::IID_IInterface, 0),
        Changed(DataCache::plugin::IID_IInterface, 15), DataCache::plugin::IID_IInfo};
    for (const DataCache::GUID& id : others) {
        ToIntMsgVq refused(0, String(u"t"));
        // Non-null beforehand, to show that a refusal clears the pointer. The refusal sets code 1
        // but leaves the text alone.
        void* none = &refused;
        module.Factory(&host, nullptr, &id, &none, &refused);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(refused.CodeGet(), 1u);
        EXPECT_EQ(U(refused.TextGet()), u"t");
    }
}

TEST_F(ModuleTest, TheFirstHostIsKeptWithOneReference) {
    testhost::Host other;
    {
        QRV::ModuleState module(kCounting);
        ToIntMsgVq status;
        void* object = nullptr;
        // The order matters: the first host is kept, the second must gain no reference, and a null
        // host is accepted once one is stored.
        const std::vector<DataCache::IHostVq*> hosts{&host, &other, nullptr};
        for (DataCache::IHostVq* given : hosts) {
            module.Factory(given, nullptr, &DataCache::plugin::IID_IFile, &object, &status);
            static_cast<DataCache::plugin::IFile*>(object)->Release();
        }
        EXPECT_EQ(DataCache::HostInterfaceGet(), &host);
        EXPECT_EQ(host.RefsGet(), 1u);
        EXPECT_EQ(other.RefsGet(), 0u);
    }
    // Unloaded: the host is released after Xerces is stopped.
    EXPECT_EQ(host.RefsGet(), 0u);
}

TEST_F(ModuleTest, TwoThreadsFirstCallsStoreOneHost) {
    for (int round = 0; round < 20; ++round) {
        // Without this a host kept from the round before would win again, and a and b would not
        // compete. Both hosts live only for this round.
        DataCache::testing::HostInterfaceReset();
        testhost::Host a;
        testhost::Host b;
        {
            QRV::ModuleState module(kCounting);
            auto call = [&](DataCache::IHostVq* given) {
                ToIntMsgVq status;
                void* object = nullptr;
                module.Factory(given, nullptr, &DataCache::plugin::IID_IFile, &object, &status);
                static_cast<DataCache::plugin::IFile*>(object)->Release();
            };
            std::thread first(call, &a);
            std::thread second(call, &b);
            first.join();
            second.join();
            // Either thread may win, so only the sum is fixed: one host with one reference, and
            // none on the loser.
            EXPECT_EQ(a.RefsGet() + b.RefsGet(), 1u);
        }
        EXPECT_EQ(a.RefsGet() + b.RefsGet(), 0u);
    }
}

TEST_F(ModuleTest, TwoThreadsStartingAtOnceStartOnce) {
    // Nothing lines the two threads up, so whether they overlap is left to chance; repeating with
    // a fresh module state gives the race more openings.
    for (int round = 0; round < 20; ++round) {
        calls.initialized = 0;
        QRV::ModuleState module(kCounting);
        auto start = [&] {
            ToIntMsgVq status;
            module.DriverInit(nullptr, 0, &status);
        };
        std::thread first(start);
        std::thread second(start);
        first.join();
        second.join();
        EXPECT_EQ(calls.initialized, 1);
        EXPECT_EQ(module.StartCountGet(), 1u);
    }
}

TEST_F(ModuleTest, EveryRefusedAllocationOfThePluginIsReportedWithoutAnObject) {
    QRV::ModuleState module(kCounting);
    ToIntMsgVq start;
    // Started beforehand, so the allocations counted in the loop belong to making the plugin.
    module.DriverInit(nullptr, 0, &start);
    std::vector<std::u16string> texts;
    std::uint32_t k = 1;
    // Each round refuses a later allocation, until k passes the last one the factory makes and the
    // call succeeds. With five allocations, k from 1 to 5 would fail and 6 would end the loop.
    for (;; ++k) {
        ToIntMsgVq status;
        // The address of the status marks an untouched pointer. Code 62 must come with null
        // written over it, and code 81 with the mark still in place.
        void* object = &status;
        oq::platform::fault::AllocFailNth(k);
        module.Factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &object, &status);
        // Disarmed at once, so the copying and checks that follow cannot use up the failure.
        oq::platform::fault::AllocReset();
        if (status.CodeGet() == 0) {
            ASSERT_NE(object, &status);
            static_cast<DataCache::plugin::IInterface*>(object)->Release();
            break;
        }
        const String text = status.TextGet();
        texts.emplace_back(text.CStr(), text.Length());
        if (status.CodeGet() == 62) {
            EXPECT_TRUE(object == nullptr) << k;
        } else {
            EXPECT_EQ(status.CodeGet(), 81u) << k;
            EXPECT_EQ(object, &status) << "out pointer written at " << k;
        }
    }
    // At least two allocations were refused, so the loop did not end on a factory call that hardly
    // allocates.
    EXPECT_GT(k, 2u);
    auto seen = [&](const std::u16string& text) {
        for (const std::u16string& t : texts) {
            if (t == text) return true;
        }
        return false;
    };
    // The two texts come from different places, so failures both in the plugin and in its log
    // object were reached and reported.
    EXPECT_TRUE(seen(u"plugin(59): ERROR(81): Out of memory: unable to create error handler."));
    EXPECT_TRUE(seen(u"Config(82): ERROR(81): Out of memory: Unable to create log object."));
    // No partly built plugin is left over from a refused round, and the one that succeeded was
    // released.
    EXPECT_EQ(QRV::PluginLiveCountGet(), 0u);
}

TEST_F(ModuleTest, UnloadTerminatesBeforeReleasingTheHostUnlessAPluginLives) {
    calls.host = &host;
    {
        QRV::ModuleState module(kCounting);
        ToIntMsgVq status;
        module.DriverInit(nullptr, 0, &status);
        void* object = nullptr;
        module.Factory(&host, nullptr, &DataCache::plugin::IID_IFile, &object, &status);
        static_cast<DataCache::plugin::IFile*>(object)->Release();
    }
    EXPECT_EQ(calls.terminated, 1);
    // One reference at the time of Terminate and none afterwards fixes the order: Xerces stops
    // first, then the host is let go.
    EXPECT_EQ(calls.hostRefsAtTerminate, 1u);
    EXPECT_EQ(host.RefsGet(), 0u);

    calls.terminated = 0;
    DataCache::plugin::IInterface* alive = nullptr;
    {
        QRV::ModuleState module(kCounting);
        ToIntMsgVq status;
        void* object = nullptr;
        module.Factory(&host, nullptr, &DataCache::plugin::IID_IInterface, &object, &status);
        // Kept beyond the scope on purpose, so the module state is destroyed while a plugin still
        // lives, and Terminate must then be left out.
        alive = static_cast<DataCache::plugin::IInterface*>(object);
    }
    EXPECT_EQ(calls.terminated, 0);
    // The module state no longer exists here, so releasing a plugin must not depend on it.
    alive->Release();
}

}  // namespace
