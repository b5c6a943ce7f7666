// Whether a standard stream is a terminal (a person watching), for progress lines.
#pragma once

namespace oq::platform {

// True when standard error is a terminal: isatty on POSIX, a console handle on Windows.
bool StandardErrorIsTerminal() noexcept;

}  // namespace oq::platform
