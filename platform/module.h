// Loading modules and looking up their exports.
#pragma once

namespace oq::platform {

// The address of the export `name` of the module (a handle from the system's loader), or null
// when it has none. dlsym on POSIX, where a null module searches the process's global scope;
// GetProcAddress on Windows, where a null module finds nothing.
void* ModuleExportGet(void* module, const char* name);

// Loads the library at `path` (dlopen with local binding; LoadLibraryW): its handle, or null with
// the last error set (POSIX: 126, the module was not found or could not be loaded).
void* ModuleLoad(const char16_t* path);
// Drops one load of the module (dlclose; FreeLibrary); false when the loader refuses.
bool ModuleFree(void* module);
// Whether the library at `path` is loaded in this process, without loading it (dlopen with
// RTLD_NOLOAD; GetModuleHandleW). On Windows the path's file name is what is looked up.
bool ModuleIsLoaded(const char16_t* path);

}  // namespace oq::platform
