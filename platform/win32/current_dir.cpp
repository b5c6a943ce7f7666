#include "platform/current_dir.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace oq::platform {

bool CurrentDirectoryGet(std::u16string& path) {
    // The first call measures; the directory may change, and grow, before the second.
    std::u16string buffer;
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    while (needed != 0) {
        buffer.resize(needed);
        const DWORD length = GetCurrentDirectoryW(needed, win32::W(buffer.data()));
        if (length == 0) return false;
        if (length < needed) {
            buffer.resize(length);
            path = std::move(buffer);
            return true;
        }
        needed = length;
    }
    return false;
}

bool CurrentDirectorySet(const char16_t* path) {
    return SetCurrentDirectoryW(win32::W(path)) != 0;
}

}  // namespace oq::platform
