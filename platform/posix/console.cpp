// The console's UTF-8 on POSIX: code page 0 is UTF-8.
#include "platform/code_page.h"
#include "platform/sink_backend.h"

namespace oq::platform::backend {

int Utf8FromUtf16(const char16_t* text, int length, char* out, int capacity) {
    return ToNarrow(kCodePageAnsi, text, length, out, capacity);
}

}  // namespace oq::platform::backend
