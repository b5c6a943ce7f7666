/*
 * Looks up a module's export by name, giving null for a null argument or an unknown name.
 */
#include "platform/module.h"

#include <windows.h>

#include <cstring>

namespace oq::platform {

void* ModuleExportGet(void* module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(module), name);
    void* address = nullptr;
    static_assert(sizeof(proc) == sizeof(address));
    // Copies the bytes because function and object pointers differ in type.
    std::memcpy(&address, &proc, sizeof(address));
    return address;
}

}  // namespace oq::platform
