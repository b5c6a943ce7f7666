// Windows' English message texts of the error numbers that the platform reports, the same on
// every backend: Windows' own texts, also where the system (an older or localised Windows, or
// wine) would word them otherwise.
#pragma once

#include <cstdint>

namespace oq::platform::detail {

// The text, ending in ".\r\n", or null for a number outside the table.
const char* EnglishMessageText(std::uint32_t error);

}  // namespace oq::platform::detail
