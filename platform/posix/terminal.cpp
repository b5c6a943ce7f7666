/*
 * Tells whether standard error goes to a terminal, through isatty.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace oq::platform {

bool StandardErrorIsTerminal() noexcept {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace oq::platform
