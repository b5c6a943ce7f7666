/*
 * Typed allocation and freeing go through one counted host pointer, so both work only between
 * HostInterfaceStore and HostInterfaceRelease.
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

}  // namespace

void HostInterfaceStore(IHostVq* host) {
    if (host == nullptr) return;
    IHostVq* expected = nullptr;
    // A later store, even of the same pointer, fails here and adds no reference, so the single
    // Release stays balanced.
    if (!holder.host.compare_exchange_strong(expected, host)) return;
    host->AddRef();
}

void HostInterfaceRelease() noexcept {
    // Emptying the holder before Release means a repeated or nested call finds null and cannot
    // release twice.
    IHostVq* host = holder.host.exchange(nullptr);
    if (host != nullptr) host->Release();
}

IHostVq* HostInterfaceGet() {
    // Adds no reference: the result is borrowed from the holder.
    IHostVq* host = holder.host.load();
    if (host == nullptr) ErrorCodeThrow(cErrUnavailable);
    return host;
}

void* HostMemoryAlloc(std::uint32_t tag, std::int32_t count) {
    return HostInterfaceGet()->MemoryAlloc(&tag, &count);
}

void HostMemoryFree(std::uint32_t tag, void* storage) {
    HostInterfaceGet()->MemoryFree(&tag, storage);
}

std::uint32_t MemoryMethodsLoad(void* module) {
    vqNew = oq::platform::ModuleExportGet(module, "VqNew");
    vqDelete = oq::platform::ModuleExportGet(module, "VqDelete");
    // Both addresses are already stored, so a failed lookup still overwrites the earlier pair.
    if (vqNew == nullptr || vqDelete == nullptr) return cErrHostMemoryMissing;
    return 0;
}

namespace testing {
void HostInterfaceReset() {
    HostInterfaceRelease();
}
}  // namespace testing

}  // namespace DataCache
