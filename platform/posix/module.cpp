/*
 * Wraps dlopen, dlsym and dlclose for wide paths. A handle from ModuleLoad carries one reference,
 * which ModuleFree gives back.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "platform/last_error.h"
#include "platform/posix/native_path.h"

namespace oq::platform {

namespace {
constexpr std::uint32_t kModNotFound = 126;
}

void* ModuleExportGet(void* module, const char* name) {
    if (name == nullptr) return nullptr;
    // A null module searches the global scope, which ModuleLoad adds nothing to, as it opens with
    // RTLD_LOCAL.
    return dlsym(module == nullptr ? RTLD_DEFAULT : module, name);
}

void* ModuleLoad(const char16_t* path) {
    std::string native;
    if (path == nullptr || !posix::NativePath(path, native)) {
        LastErrorSet(kModNotFound);
        return nullptr;
    }
    void* module = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) LastErrorSet(kModNotFound);
    return module;
}

bool ModuleFree(void* module) {
    return module != nullptr && dlclose(module) == 0;
}

bool ModuleIsLoaded(const char16_t* path) {
    std::string native;
    if (path == nullptr || !posix::NativePath(path, native)) return false;
    // RTLD_NOLOAD loads nothing, but a hit still adds a reference, so dlclose must return it.
    void* module = dlopen(native.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

}  // namespace oq::platform
