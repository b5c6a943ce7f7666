/*
 * Looks up an exported symbol in one module, or in the default search order when module is null.
 */
#include "platform/module.h"

#include <dlfcn.h>

namespace oq::platform {

void* ModuleExportGet(void* module, const char* name) {
    if (name == nullptr) return nullptr;
    return dlsym(module == nullptr ? RTLD_DEFAULT : module, name);
}

}  // namespace oq::platform
