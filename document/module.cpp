#include "document/module.h"

#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "document/plugin.h"
#include "foundation/mem_alloc.h"
#include "host/file_set.h"
#include "host/host_object.h"
#include "host/interfaces/file.h"
#include "host/interfaces/plugin.h"
#include "platform/module.h"

namespace QRV {

namespace {

void XercesInitialize() {
    xercesc::XMLPlatformUtils::Initialize("en_US", nullptr, nullptr, nullptr);
}
void XercesTerminate() {
    xercesc::XMLPlatformUtils::Terminate();
}

// An object made without throwing on a failed allocation; a throwing constructor frees the
// block through the class's matching operator delete.
template <class Object>
Object* ObjectCreate() {
    return new (std::nothrow) Object();
}

}  // namespace

XmlPlatformCalls XercesPlatformCalls() {
    return {&XercesInitialize, &XercesTerminate};
}

ModuleState::ModuleState(const XmlPlatformCalls& calls) : calls(calls) {}

ModuleState::~ModuleState() {
    // A host that keeps a plugin object past unload (in a static of its own, say) still needs
    // Xerces and the host object when it releases it.
    if (PluginLiveCountGet() != 0) return;
    XmlPlatformStop(xmlPlatformFlag);
    DataCache::HostInterfaceRelease();
}

void ModuleState::XmlPlatformStart(bool& flag) {
    oq::rgo::osdep::MutexGuard guard(mutex);
    if (flag) return;
    flag = true;
    if (startCount == 0) {
        try {
            calls.initialize();
        } catch (const xercesc::OutOfMemoryException&) {
            startFailure = DataCache::cErrOutOfMemory;
            return;
        } catch (const xercesc::XMLException& exception) {
            startFailure = DataCache::cErrInternal;
            try {
                startFailureText = oq::rgo::String(exception.getMessage());
            } catch (const std::bad_alloc&) {
                startFailure = DataCache::cErrOutOfMemory;
            }
            return;
        }
    }
    ++startCount;
}

void ModuleState::XmlPlatformStop(bool& flag) {
    oq::rgo::osdep::MutexGuard guard(mutex);
    if (!flag || startFailure != 0 || startCount == 0) return;
    if (--startCount == 0) {
        try {
            calls.terminate();
        } catch (const xercesc::XMLException&) {
        }
    }
}

void ModuleState::DriverStateSet(std::int32_t reason, DataCache::ToIntMsgVq* status) {
    if (reason == 0) XmlPlatformStart(xmlPlatformFlag);
    *status = 0u;
}

void ModuleState::DriverInit(void* /*module*/, std::int16_t reason, DataCache::ToIntMsgVq* status) {
    if (status == nullptr) return;
    const std::int32_t widened = reason;
    if (widened == 0) {
        if (DataCache::cErrNoError != *status) {
            status->TextSet(oq::rgo::String(u"Unable to initialize the memory methods"));
            return;
        }
        DriverStateSet(widened, status);
        if (startFailure != 0) {
            *status = startFailure;
            if (!startFailureText.IsEmpty()) status->TextSet(startFailureText);
        }
    } else if (widened == 1) {
        DriverStateSet(widened, status);
    } else {
        *status = static_cast<std::uint32_t>(DataCache::cErrReasonNotServed);
    }
}

void ModuleState::Factory(DataCache::IHostVq* host, void* /*unused*/, const DataCache::GUID* iid,
                          void** object, DataCache::ToIntMsgVq* status) {
    if (status == nullptr || iid == nullptr || object == nullptr) return;
    try {
        {
            oq::rgo::osdep::MutexGuard guard(mutex);
            DataCache::HostInterfaceStore(host);
        }
        const bool plugin = *iid == DataCache::plugin::IID_IInterface;
        const bool fileSet = *iid == DataCache::plugin::IID_IFile;
        if (!plugin && !fileSet) {
            *object = nullptr;
            *status = static_cast<std::uint32_t>(DataCache::cErrNotAvailable);
            return;
        }
        // A host that made an object before starting the library still gets a started Xerces.
        XmlPlatformStart(xmlPlatformFlag);
        if (startFailure != 0) {
            *object = nullptr;
            *status = startFailure;
            if (!startFailureText.IsEmpty()) status->TextSet(startFailureText);
            return;
        }
        void* made = nullptr;
        if (plugin) {
            made = static_cast<DataCache::plugin::IInterface*>(ObjectCreate<Plugin>());
        } else {
            made = static_cast<DataCache::plugin::IFile*>(ObjectCreate<IFileImp>());
        }
        if (made == nullptr) {
            *object = nullptr;
            *status = static_cast<std::uint32_t>(DataCache::cErrUnavailable);
            return;
        }
        *object = made;
    } catch (const DataCache::ToIntMsgVq& error) {
        *status = error;
    } catch (const DataCache::cErrCodeVq code) {
        *status = static_cast<std::uint32_t>(code);
    } catch (const std::bad_alloc&) {
        *object = nullptr;
        *status = static_cast<std::uint32_t>(DataCache::cErrUnavailable);
    } catch (const xercesc::OutOfMemoryException&) {
        *object = nullptr;
        *status = static_cast<std::uint32_t>(DataCache::cErrUnavailable);
    }
}

ModuleState& ModuleGet() {
    static ModuleState module;
    return module;
}

void DriverInit(void* module, std::int16_t reason, DataCache::ToIntMsgVq* status) {
    ModuleGet().DriverInit(module, reason, status);
}

void Factory(DataCache::IHostVq* host, void* unused, const DataCache::GUID* iid, void** object,
             DataCache::ToIntMsgVq* status) {
    ModuleGet().Factory(host, unused, iid, object, status);
}

bool ProcAddressGet(void* module, const char* name, void*& address) {
    address = oq::platform::ModuleExportGet(module, name);
    return address != nullptr;
}

}  // namespace QRV
