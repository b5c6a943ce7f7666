// The library's module-wide state and the bodies of its two exports: the counted start and stop
// of Xerces, the stored host object, and the factory of the plugin and file-set objects.
#pragma once

#include <cstdint>

#include "foundation/mutex.h"
#include "host/error_value.h"
#include "host/interfaces/host.h"
#include "host/interfaces/unknown.h"

namespace QRV {

// Xerces' start and stop. The library's own state uses Xerces; tests give their own state calls
// that count, order or fail.
struct XmlPlatformCalls {
    // XMLPlatformUtils::Initialize("en_US", nullptr, nullptr, nullptr) by default.
    void (*initialize)();
    void (*terminate)();
};
XmlPlatformCalls XercesPlatformCalls();

class ModuleState {
  public:
    explicit ModuleState(const XmlPlatformCalls& calls = XercesPlatformCalls());
    // Unload: stops Xerces when this module counted a start and no plugin object is alive, then
    // releases the stored host object (kept while plugin objects live on: they still use it).
    ~ModuleState();
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    // Reason 0: a non-zero code on entry gets the text "Unable to initialize the memory methods"
    // and starts nothing; else Xerces is started (once) and the code set: 0, or 65 with Xerces'
    // message / 81 when the start failed. Reason 1: code 0. Any other: code 157.
    void DriverInit(void* module, std::int16_t reason, DataCache::ToIntMsgVq* status);
    // Stores the first non-null host object (AddRef once), starts Xerces when no one did, and
    // makes the object of the id: code 1 for an unknown id, 62 when the object cannot be made,
    // the start's code when Xerces did not start, a thrown host error copied whole. On success
    // the status is left as it came. Null status, id or object pointer: nothing is done.
    void Factory(DataCache::IHostVq* host, void* unused, const DataCache::GUID* iid, void** object,
                 DataCache::ToIntMsgVq* status);

    // Counts this module among Xerces' users once (flag), initialising Xerces at the first
    // count. A failed initialise is not counted and is kept for the factory to report.
    void XmlPlatformStart(bool& flag);
    // Takes the count back (flag set), terminating Xerces at 0. The flag stays set.
    void XmlPlatformStop(bool& flag);
    void DriverStateSet(std::int32_t reason, DataCache::ToIntMsgVq* status);

    std::uint32_t StartCountGet() const { return startCount; }

  private:
    oq::rgo::osdep::Mutex mutex;
    bool xmlPlatformFlag = false;
    std::uint32_t startCount = 0;
    // A failed start: its code (65, 81) and text; 0 when none failed.
    std::uint32_t startFailure = 0;
    oq::rgo::String startFailureText;
    XmlPlatformCalls calls;
};

// The library's one module state.
ModuleState& ModuleGet();

// The bodies of KOR_130_DriverInit and KOR_130_KWP, on the library's module state.
void DriverInit(void* module, std::int16_t reason, DataCache::ToIntMsgVq* status);
void Factory(DataCache::IHostVq* host, void* unused, const DataCache::GUID* iid, void** object,
             DataCache::ToIntMsgVq* status);

// Looks the export `name` of `module` up: true and its address in `address` when found.
bool ProcAddressGet(void* module, const char* name, void*& address);

}  // namespace QRV
