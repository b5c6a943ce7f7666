/*
 * Hands debug text to the system as it is, without splitting it.
 */
#include <windows.h>

#include "platform/sink_backend.h"
#include "platform/win32/wide.h"

namespace oq::platform::backend {

void DebugOutputSystem(const char16_t* text) {
    OutputDebugStringW(win32::W(text));
}

}  // namespace oq::platform::backend
