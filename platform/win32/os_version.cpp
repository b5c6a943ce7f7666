#include "platform/os_version.h"

#include <windows.h>

namespace oq::platform {
namespace {

OsVersion Query() {
    // The narrow structure of 148 bytes.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    static_assert(sizeof info == 148);
    if (!GetVersionExA(&info)) return OsVersion{VER_PLATFORM_WIN32_NT, 0, 0};
    return OsVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

}  // namespace

// The answer cannot change while the process runs: asked once.
OsVersion OsVersionGet() {
    static const OsVersion version = Query();
    return version;
}

}  // namespace oq::platform
