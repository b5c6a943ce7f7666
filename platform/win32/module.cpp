/*
 * Loads, frees and queries DLLs through untyped handles, answering null arguments without passing
 * them on to the loader.
 */
#include "platform/module.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/wide.h"

namespace oq::platform {

void* ModuleExportGet(void* module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(module), name);
    void* address = nullptr;
    static_assert(sizeof(proc) == sizeof(address));
    // Copies the bits, as a function pointer has no portable cast to void*; the assertion above
    // keeps the sizes equal.
    std::memcpy(&address, &proc, sizeof(address));
    return address;
}

void* ModuleLoad(const char16_t* path) {
    if (path == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryW(win32::W(path));
}

bool ModuleFree(void* module) {
    return module != nullptr && FreeLibrary(static_cast<HMODULE>(module)) != 0;
}

bool ModuleIsLoaded(const char16_t* path) {
    if (path == nullptr) return false;
    const char16_t* name = path;
    // Keeps what follows the last separator: "C:\x\a.dll" asks for "a.dll", whatever its folder.
    for (const char16_t* p = path; *p != 0; ++p) {
        if (*p == u'\\' || *p == u'/') name = p + 1;
    }
    return GetModuleHandleW(win32::W(name)) != nullptr;
}

}  // namespace oq::platform
