// Throwing a bare host error code. The host catches the enumeration type, so the code must be
// thrown as DataCache::cErrCodeVq: a plain `throw 81;` throws an int, which no
// `catch (DataCache::cErrCodeVq)` catches.
#pragma once

#include <cstdint>

#include "foundation/host_error_code.h"

namespace DataCache {

[[noreturn]] void ErrorCodeThrow(cErrCodeVq code);
// For codes written by number, and host codes passed on as they came.
[[noreturn]] void ErrorCodeThrow(std::uint32_t code);

}  // namespace DataCache
