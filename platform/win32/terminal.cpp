/*
 * Standard error counts as a terminal only when GetConsoleMode accepts its handle.
 */
#include "platform/terminal.h"

#include <windows.h>

namespace oq::platform {

bool StandardErrorIsTerminal() noexcept {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace oq::platform
