/*
 * Checks the code page, then the text, then the output buffer, and leaves the last error to the
 * caller.
 */
#include "platform/code_page_arguments.h"

#include "platform/code_page.h"

namespace oq::platform {

bool detail::CodePageArgumentsValid(std::uint32_t codePage, const void* text, int length,
                                    const void* out, int capacity) {
    if (codePage != kCodePageAnsi && codePage != kCodePageShiftJis &&
        codePage != kCodePageUsAscii && codePage != kCodePageUtf8) {
        return false;
    }
    // Lengths of 0 and -1 both fail, so a NUL-terminated text needs its length counted first.
    if (text == nullptr || length <= 0 || capacity < 0) return false;
    return capacity == 0 || out != nullptr;
}

}  // namespace oq::platform
