// Exports of a loaded module.
#pragma once

namespace oq::platform {

// The address of the export `name` of the module (a handle from the system's loader), or null
// when it has none. dlsym on POSIX, where a null module searches the process's global scope;
// GetProcAddress on Windows, where a null module finds nothing.
void* ModuleExportGet(void* module, const char* name);

}  // namespace oq::platform
