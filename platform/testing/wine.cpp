#include "platform/testing/wine.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace oq::testing {

bool UnderWine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; the ntdll of Windows has no such function.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace oq::testing
