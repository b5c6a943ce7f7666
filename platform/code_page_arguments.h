// The argument rules of ToNarrow and ToWide, the same on every backend.
#pragma once

#include <cstdint>

namespace oq::platform::detail {

// True for one of the code pages that platform/code_page.h declares, a text of at least one
// unit, and a capacity that is 0 or comes with a buffer. A backend fails anything else with
// kErrorInvalidParameter, in the shape of WideCharToMultiByte and MultiByteToWideChar.
bool CodePageArgumentsValid(std::uint32_t codePage, const void* text, int length, const void* out,
                            int capacity);

// True when the code-page fault seam fails this call; each backend asks it after the argument
// rules, before the conversion.
bool CodePageFaultInjected();

}  // namespace oq::platform::detail
