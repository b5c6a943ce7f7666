// The console's UTF-8 on Windows: CP_UTF8, whatever the process code page is.
#include <windows.h>

#include "platform/sink_backend.h"
#include "platform/win32/wide.h"

namespace oq::platform::backend {

int Utf8FromUtf16(const char16_t* text, int length, char* out, int capacity) {
    return WideCharToMultiByte(CP_UTF8, 0, win32::W(text), length, out, capacity, nullptr, nullptr);
}

}  // namespace oq::platform::backend
