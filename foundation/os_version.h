// Tests of the Windows version the library runs on.
#pragma once

#include <cstdint>

namespace oq::rgo::osdep {

struct WindowsVersion {
    std::uint32_t major;
    std::uint32_t minor;
};

// 1 for the Windows 9x family, 2 for any other platform.
std::uint32_t WindowsPlatform();
WindowsVersion WindowsVersionGet();

// Tests of the version pair. WindowsIs2000, WindowsIsXP and WindowsIsVista are asked once and
// kept for the life of the library (without a lock: every thread computes the same answer).
bool WindowsVersionIs(WindowsVersion version, std::uint32_t major, std::uint32_t minor);
bool WindowsIs2000();  // 5.0
bool WindowsIsXP();    // 5.1
bool WindowsIsVista();  // 6.0

}  // namespace oq::rgo::osdep
