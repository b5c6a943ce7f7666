/*
 * Keeps one reference to the host object and sends host memory requests through it.
 * HostInterfaceStore must run before HostInterfaceGet, HostMemoryAlloc and HostMemoryFree, which
 * otherwise fail with cErrUnavailable.
 */
#include "host/host_object.h"

#include "host/error_code_throw.h"
#include "platform/module.h"

namespace DataCache {

namespace {

HostInterfaceHolder holder;

// The host module's allocation exports; kept, never called: typed storage goes through the host
// object.
void* vqNew = nullptr;
void* vqDelete = nullptr;

void HolderRelease(HostInterfaceHolder& h) noexcept {
    IHostVq* host = h.host;
    // Emptied before Release, so code that runs during Release finds no stored object and a second
    // call here does nothing.
    h.host = nullptr;
    if (host != nullptr) host->Release();
}

}  // namespace

HostInterfaceHolder::~HostInterfaceHolder() { HolderRelease(*this); }

void HostInterfaceStore(IHostVq* host) {
    if (holder.host != nullptr || host == nullptr) return;
    holder.host = host;
    host->AddRef();
}

IHostVq* HostInterfaceGet() {
    if (holder.host == nullptr) ErrorCodeThrow(cErrUnavailable);
    return holder.host;
}

void* HostMemoryAlloc(std::uint32_t tag, std::int32_t count) {
    return HostInterfaceGet()->MemoryAlloc(&tag, &count);
}

void HostMemoryFree(std::uint32_t tag, void* storage) {
    HostInterfaceGet()->MemoryFree(&tag, storage);
}

std::uint32_t MemoryMethodsLoad(void* module) {
    // Both lookups are made before the check, so one address may be kept even when the result is
    // cErrHostMemoryMissing.
    vqNew = oq::platform::ModuleExportGet(module, "VqNew");
    vqDelete = oq::platform::ModuleExportGet(module, "VqDelete");
    if (vqNew == nullptr || vqDelete == nullptr) return cErrHostMemoryMissing;
    return 0;
}

namespace testing {
void HostInterfaceReset() { HolderRelease(holder); }
}  // namespace testing

}  // namespace DataCache
