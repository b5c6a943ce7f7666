/*
 * Reads the Windows version through platform::OsVersionGet: WindowsPlatform and WindowsVersionGet
 * ask on every call, while the three named tests compare the pair through WindowsVersionIs on
 * their first call and answer from a function-local static afterwards.
 */
#include "foundation/os_version.h"

#include "platform/os_version.h"

namespace oq::rgo::osdep {

std::uint32_t WindowsPlatform() { return platform::OsVersionGet().platformId == 1 ? 1 : 2; }

WindowsVersion WindowsVersionGet() {
    const platform::OsVersion version = platform::OsVersionGet();
    return WindowsVersion{version.major, version.minor};
}

bool WindowsVersionIs(WindowsVersion version, std::uint32_t major, std::uint32_t minor) {
    return version.major == major && version.minor == minor;
}

bool WindowsIs2000() {
    static const bool answer = WindowsVersionIs(WindowsVersionGet(), 5, 0);
    return answer;
}

bool WindowsIsXP() {
    static const bool answer = WindowsVersionIs(WindowsVersionGet(), 5, 1);
    return answer;
}

bool WindowsIsVista() {
    static const bool answer = WindowsVersionIs(WindowsVersionGet(), 6, 0);
    return answer;
}

}  // namespace oq::rgo::osdep
