/*
 * Reports the code page in effect: GetACP on Windows, constant 65001 elsewhere.
 */
#include "platform/testing/ansi_code_page.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace oq::testing {

std::uint32_t AnsiCodePage() {
#ifdef _WIN32
    return GetACP();
#else
    return 65001;
#endif
}

}  // namespace oq::testing
