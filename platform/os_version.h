// The operating system's version, as GetVersionEx reports it.
#pragma once

#include <cstdint>

namespace oq::platform {

struct OsVersion {
    std::uint32_t platformId;  // 1 for the 9x family, 2 for NT
    std::uint32_t major;
    std::uint32_t minor;
};

// POSIX: platform 2, version 6.2 (none of 5.0, 5.1 and 6.0).
OsVersion OsVersionGet();

}  // namespace oq::platform
